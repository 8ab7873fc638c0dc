#pragma once

class QObject;
class QVariant;
class TdmYenoOptions;

namespace Yeno {

// Loads a practice option into a control: a line edit, a memo (QPlainTextEdit,
// QTextEdit), a check box (0, 1, 2), a radio button (checked when not 0), or an image
// (QLabel) showing the picture file the option names (TdmYenoOptions::ResolveFile).
// Other controls and missing options leave the control unchanged.
void ReadOption(TdmYenoOptions& options, QObject* dest, const QVariant& key);

} // namespace Yeno
