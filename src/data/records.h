#pragma once

#include "platform/datetimecodec.h"

#include <QString>
#include <QVariant>

// Records that travel with window messages; fields in the order the messages carry them.
// Dates and times are day numbers as the columns hold them.

struct TPatientenData {
    int PatientenID = 0;
    QString Vorname;
    QString Nachname;
    int ImageIndex = 0;
};

struct TEinzelterminData {
    int EinzelterminID = 0;
    int PatientenID = 0;
    TDateTime BeginnDatum = 0;
    TDateTime BeginnUhrzeit = 0;
    TDateTime EndDatum = 0;
    TDateTime EndUhrzeit = 0;
    int Farbe = 0;
    int Flag = 0;
    QString Notiz;
    bool Enabled = true;
    QString Teilnehmer;
};

struct TBefragungsData {
    int EinzelterminID = 0;
    int BefragungsID = 0;
};

struct TBehandlungsData {
    int EinzelterminID = 0;
    int BehandlungsID = 0;
};
