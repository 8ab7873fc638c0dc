// Qt headers shared by the libraries that show no windows; precompiled once and reused by every target.
// It names no widget header, so that these libraries stay free of them.
#pragma once
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
