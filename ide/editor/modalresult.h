// What the tool dialogs close with, as the main window reads it.
#pragma once

namespace editor {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6 };

}  // namespace editor
