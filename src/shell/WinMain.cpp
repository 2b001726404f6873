// Process entry of kovira.exe: the Windows services, then the portable start-up.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "Program.h"
#include "platform/files/win32/Win32FileSystem.h"
#include "platform/ui/win32/Win32Ui.h"
#include "resources/resource.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                                          ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    // The folder browser is a shell (COM) dialog.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SetFiles(&Win32Files());
    int result = 0;
    {
        Win32Resources resources;
        resources.Icon = IDI_KOVIRA;
        resources.Accelerators = IDR_ACCEL;
        Win32Ui ui(instance, showCommand, resources);
        result = RunKovira();  // shows anything that escapes; always 0
    }
    SetFiles(nullptr);
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
