#pragma once

class QObject;
class TADODatenModule;

namespace Yeno {

// Localizes a component with the texts the database module holds for it and, for an
// owner (a form, a data module), every component it owns that has an entry; then tells
// each localizable component that its texts are in.
void SetComponents(const TADODatenModule& module, QObject* component);

} // namespace Yeno
