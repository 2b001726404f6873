#include "SelectFolder.h"

#include <cstddef>

#include "platform/text/Cp932.h"
#include "platform/ui/Forms.h"
#include "resources/RcTexts.h"
#include "resources/resource.h"

namespace {
// The shell's initial-folder buffer holds a path of the ANSI limit (MAX_PATH
// with its terminating NUL), the one place where that limit still applies.
constexpr std::size_t PickerPathBytes = 259;
}  // namespace

AnsiString SelectFolder(const AnsiString& initialFolder, TForm* owner) {
    return Ui().BrowseForFolder(RcString(IDS_FOLDER_PICKER_TITLE),
                                CutToBytes(initialFolder, PickerPathBytes), owner);
}
