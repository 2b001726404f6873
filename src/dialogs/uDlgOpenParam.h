#pragma once
// The open-with-parameters dialog: edits every restore setting of the main
// window's OptionSet, previews a list file, and on OK writes the settings.

#include <array>
#include <vector>

#include "platform/ui/Forms.h"
#include "settings/OptionSet.h"

class TDlg_OpenWithParam : public TForm {
public:
    // `options` is borrowed: only OK writes it, nothing here frees it.
    TDlg_OpenWithParam(TForm* owner, OptionSet* options);

    // Registers the dialog as a drop target; run by the constructor.
    void FormCreate() override;
    void DropFiles(const std::vector<AnsiString>& paths) override { WMDropFiles(paths); }

    void LoadControls();
    void ResetControls();

    void OKBtnClick();
    void Button_SetDefaultClick();
    void Button_FileListClick();
    void Button_BasePathClick();
    void Button_ConvDestClick();
    void Button_GetInfoClick();
    void RadioGroup_ListTypeClick();
    void CheckBox_BasePathClick();
    void CheckBox_ConvPathClick();
    void CheckBox_FileColManSetClick();
    void CheckBox_AtbColManSetClick();
    // Items dropped from the shell (full paths); only the first counts.
    void WMDropFiles(const std::vector<AnsiString>& paths);
    // The six policy groups, R H S A C E.
    std::array<TRadioGroup*, 6> PolicyGroups();

    OptionSet* const Options;

    TButton OKBtn;
    TButton CancelBtn;
    TButton Button_SetDefault;
    TPageControl PageControl1;

    // "ファイルリスト"
    TLabel Label1;
    TEdit Edit_FileList;
    TButton Button_FileList;
    TButton Button_GetInfo;
    TLabel Label2;
    TMemo Memo_FileInfo;

    // "リストの種類"
    TRadioGroup RadioGroup_ListType;
    TControl GroupBox_Conv;
    TCheckBox CheckBox_BasePath;
    TEdit Edit_BasePath;
    TButton Button_BasePath;
    TCheckBox CheckBox_ConvPath;
    TEdit Edit_SrcPath;
    TLabel Label3;
    TEdit Edit_ConvPath;
    TButton Button_ConvDest;

    // "リストの詳細"
    TCheckBox CheckBox_Header;
    TCheckBox CheckBox_FileColManSet;
    TEdit Edit_FileColManSet;
    TUpDown UpDown_File;
    TLabel Label4;
    TCheckBox CheckBox_AtbColManSet;
    TEdit Edit_AtbColManSet;
    TUpDown UpDown_Attribute;
    TLabel Label5;
    TCheckBox CheckBox_AutoQuit;

    // "属性の詳細"
    TRadioGroup RadioGroup_R;
    TRadioGroup RadioGroup_S;
    TRadioGroup RadioGroup_H;
    TRadioGroup RadioGroup_A;
    TRadioGroup RadioGroup_C;
    TRadioGroup RadioGroup_E;
    TLabel StaticText1;

    TOpenDialog OpenDialog_ListFile;

private:
    // Shows the list file's lines as they are read, in pieces beside the
    // dialog's loop (Application->RunWork): the dialog answers all along.
    // Ends early when the dialog closes or the preview is asked again.
    void ShowListFile(const AnsiString& path);
    bool previewing_ = false;
    bool previewAgain_ = false;
};
