// Qt headers shared by nearly every translation unit; precompiled once and reused by every target.
#pragma once
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>
