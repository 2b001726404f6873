#include "uAbout.h"

#include "FormTexts.h"
#include "Global.h"
#include "platform/text/Cp932.h"
#include "resources/RcTexts.h"
#include "resources/resource.h"


TAboutBox::TAboutBox(TForm*)
    : TForm(IDD_ABOUTBOX),
      Panel1(IDC_PANEL1),
      ProgramIcon(IDC_PROGRAMICON),
      ProductName(IDC_PRODUCTNAME),
      Version(IDC_VERSION),
      Copyright(IDC_COPYRIGHT),
      Label1(IDC_ABOUT_LABEL1),
      HTLabel1(IDC_HTLABEL1),
      Label2(IDC_ABOUT_LABEL2),
      HTLabel2(IDC_HTLABEL2),
      OKButton(mb::IdOk) {
    ProductName.Font.Height = 19;
    ProductName.Font.Bold = true;
    ProductName.Font.Color = 0xFF0000;  // blue, as 0x00BBGGRR
    OKButton.Owner = this;
    OKButton.ModalResult = mrOk;
    DefaultButton = &OKButton;  // no cancel button: Esc does not close the box

    // A braced list in a range-for needs a single element type, hence the casts to TControl*.
    for (TControl* c : {&Panel1, &ProgramIcon, &ProductName, &Version, &Copyright, &Label1,
                        static_cast<TControl*>(&HTLabel1), &Label2, static_cast<TControl*>(&HTLabel2),
                        static_cast<TControl*>(&OKButton)})
        Register(*c);
    TakeResourceTexts(*this);
    // Runs last, so its texts replace the template's.
    FormCreate();
}

void TAboutBox::FormCreate() {
    // Global must already hold both addresses when the box is constructed.
    HTLabel1.SetText(Global->SupportUrl);
    HTLabel2.SetText(Global->MailAddress);
    // The template's text, "Version ", goes before the number.
    Version.SetText(RcString(IDD_ABOUTBOX, IDC_VERSION) + GetProductVersion());
    Copyright.SetText(GetLegalCopyright());
}

void TAboutBox::HandleCommand(int id) {
    if (id == HTLabel1.Id) HTLabel1.Click();
    else if (id == HTLabel2.Id) HTLabel2.Click();
    else TForm::HandleCommand(id);
}

// If this is empty, the label shows only the template's "Version ".
AnsiString TAboutBox::GetProductVersion() { return Ui().OwnVersionString("ProductVersion"); }

AnsiString TAboutBox::GetLegalCopyright() { return Ui().OwnVersionString("LegalCopyright"); }
