#pragma once
// The About box: program, version, copyright and the two support links.

#include "platform/ui/Forms.h"

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TForm* owner);

    // Sets the run-time texts; run by the constructor.
    void FormCreate() override;
    // Link labels are plain statics: their clicks come in as commands.
    void HandleCommand(int id) override;

    // Strings of the program's own version information, or empty.
    AnsiString GetProductVersion();
    AnsiString GetLegalCopyright();

    TControl Panel1;
    TControl ProgramIcon;
    TLabel ProductName;
    TLabel Version;
    TLabel Copyright;
    TLabel Label1;
    THTLabel HTLabel1;
    TLabel Label2;
    THTLabel HTLabel2;
    TButton OKButton;
};
