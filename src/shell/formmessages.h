#pragma once

#include <QtGlobal>

// The window messages, commands, notification codes and message keys the windows
// use to talk to each other. The values are part of the program's protocol.

constexpr quint32 WM_APP = 0x8000;
constexpr quint32 WM_APPNOTIFY = 0x8000;   // any form to the main window
constexpr quint32 WM_OPENFORM = 0x8001;    // any form to the main window: open a window class
constexpr quint32 WM_ASSISTANCE = 0x8002;  // a form to itself: WParam 1 asks for a hint
constexpr quint32 WM_FORMCOMMAND = 0x8003; // to one form or to all: WParam = key << 8 | command
constexpr quint32 WM_HOSTCOMMAND = 0x8004; // relayed between a host and its docked forms

// Commands: the low byte of WParam.
constexpr quintptr fcNotify = 0x01;
constexpr quintptr fcShowRecord = 0x02;
constexpr quintptr fcNewRecord = 0x03;
constexpr quintptr fcDeleted = 0x10;
constexpr quintptr fcInserted = 0x20;
constexpr quintptr fcChanged = 0x30;

// Notification codes: LParam of fcNotify.
constexpr qintptr nfDisplay = 0x8001;
constexpr qintptr nfTexts = 0x8002;
constexpr qintptr nfCalendarOptions = 0x8003;
constexpr qintptr nfCurrencyOptions = 0x8004;
constexpr qintptr nfPositionsPage = 0x8005;
constexpr qintptr nfInvoicePage = 0x8006;

// Message keys: the high byte of WParam, given here unshifted.
constexpr quintptr mkDate = 0x01;
constexpr quintptr mkPatientID = 0x02;
constexpr quintptr mkAppointmentID = 0x03;
constexpr quintptr mkConsultationID = 0x04;
constexpr quintptr mkTreatmentID = 0x05;
constexpr quintptr mkConsultationAppointment = 0x06;
constexpr quintptr mkTreatmentAppointment = 0x07;
constexpr quintptr mkInvoiceID = 0x08;
constexpr quintptr mkTutorial = 0x0A;
constexpr quintptr mkTheoryChapter = 0x0D;
constexpr quintptr mkHelpTopic = 0x0E;
constexpr quintptr mkOptionOutline = 0x0F;
constexpr quintptr mkSettingsPage = 0x10;
constexpr quintptr mkPatient = 0x11;
constexpr quintptr mkAppointment = 0x12;
constexpr quintptr mkConsultation = 0x13;
constexpr quintptr mkFinding = 0x14;
constexpr quintptr mkTreatment = 0x15;
constexpr quintptr mkTreatmentInformation = 0x16;
constexpr quintptr mkPatientSelection = 0x17;
constexpr quintptr mkInvoicePosition = 0x18;
constexpr quintptr mkOutline = 0x19;
constexpr quintptr mkInformation = 0x1A;
constexpr quintptr mkCharts = 0x1B;
constexpr quintptr mkPointResearch = 0x1C;
constexpr quintptr mkDiagnostics = 0x1D;
constexpr quintptr mkInvoice = 0x1E;
constexpr quintptr mkTheory = 0x1F;
constexpr quintptr mkHelp = 0x20;
constexpr quintptr mkInvoiceFilter = 0x21;

// WParam of a command with its key.
constexpr quintptr FormCommand(quintptr key, quintptr command)
{
    return (key << 8) | command;
}
constexpr quintptr CommandOf(quintptr wParam)
{
    return wParam & 0xFF;
}
// The key already shifted into the high byte, as LockKey takes it.
constexpr quintptr KeyOf(quintptr wParam)
{
    return wParam & 0xFF00;
}
