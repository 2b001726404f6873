#include "uDlgOpenParam.h"

#include <algorithm>
#include <cstdint>

#include "FormTexts.h"
#include "SelectFolder.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "restore/ListReader.h"
#include "settings/AttributeTable.h"
#include "settings/SwitchTable.h"
#include "resources/RcTexts.h"
#include "resources/resource.h"

namespace {

// The four buttons of an attribute's group, in the template after it.
std::vector<AnsiString> PolicyItems(int group) { return RcStrings(IDD_OPENWITHPARAM, group + 1, 4); }

// The radio items are ordered automatic, relative, absolute; ListType
// counts automatic, absolute, relative.
int ListTypeToItem(ListKind listType) {
    switch (listType) {
        case ListKind::Relative: return 1;
        case ListKind::Absolute: return 2;
        default: return 0;
    }
}

ListKind ItemToListType(int item) {
    switch (item) {
        case 1: return ListKind::Relative;
        case 2: return ListKind::Absolute;
        default: return ListKind::Automatic;
    }
}

// The radio items are in the order of the policy values.
int PolicyToItem(AttributePolicy policy) {
    const auto value = static_cast<int>(policy);
    return value >= 0 && value <= 3 ? value : 0;
}

AttributePolicy ItemToPolicy(int item) {
    return item >= 0 && item <= 3 ? static_cast<AttributePolicy>(item) : AttributePolicy::RestoreFromList;
}

// The setting of one column: zero-based from the typed one-based number,
// -1 when its box is unchecked. The text counts, not the arrows, so a
// number beyond their range is kept. Numbers below 1 are refused: 0 would
// silently turn into "not set" and a negative one names no column.
std::int32_t ColumnSetting(const TCheckBox& box, const TEdit& edit) {
    if (!box.Checked()) return -1;
    const AnsiString text = edit.Text();
    std::int32_t column = -1;
    if (!ColumnFromUser(StrToInt(text), column)) throw Exception(FormatOne(RcString(IDS_NOT_POSITIVE), text));
    return column;
}

void LoadColumn(std::int32_t column, TUpDown& upDown, TEdit& edit, TCheckBox& box) {
    if (column != -1) {
        // Counted from one in 64 bits: the highest column a switch can set
        // has no successor in 32.
        const long long shown = static_cast<long long>(column) + ColumnBase;
        // The arrows stop at their range...
        upDown.SetPosition(static_cast<int>(std::clamp<long long>(shown, upDown.Min, upDown.Max)));
        // ...but the edit shows the setting itself, so that reopening the
        // dialog after a typed 150 does not quietly turn it into 100.
        edit.SetText(IntToStr(shown));
    }
    box.SetChecked(column != -1);
}

}  // namespace

TDlg_OpenWithParam::TDlg_OpenWithParam(TForm*, OptionSet* options)
    : TForm(IDD_OPENWITHPARAM),
      Options(options),
      OKBtn(mb::IdOk),
      CancelBtn(mb::IdCancel),
      Button_SetDefault(IDC_BUTTON_SETDEFAULT),
      PageControl1(IDC_PAGECONTROL),
      Label1(IDC_LABEL1),
      Edit_FileList(IDC_EDIT_FILELIST),
      Button_FileList(IDC_BUTTON_FILELIST),
      Button_GetInfo(IDC_BUTTON_GETINFO),
      Label2(IDC_LABEL2),
      Memo_FileInfo(IDC_MEMO_FILEINFO),
      RadioGroup_ListType(IDC_RADIOGROUP_LISTTYPE, IDC_RADIOGROUP_LISTTYPE + 1,
                          RcStrings(IDD_OPENWITHPARAM, IDC_RADIOGROUP_LISTTYPE + 1, 3)),
      GroupBox_Conv(IDC_GROUPBOX_CONV),
      CheckBox_BasePath(IDC_CHECKBOX_BASEPATH),
      Edit_BasePath(IDC_EDIT_BASEPATH),
      Button_BasePath(IDC_BUTTON_BASEPATH),
      CheckBox_ConvPath(IDC_CHECKBOX_CONVPATH),
      Edit_SrcPath(IDC_EDIT_SRCPATH),
      Label3(IDC_LABEL3),
      Edit_ConvPath(IDC_EDIT_CONVPATH),
      Button_ConvDest(IDC_BUTTON_CONVDEST),
      CheckBox_Header(IDC_CHECKBOX_HEADER),
      CheckBox_FileColManSet(IDC_CHECKBOX_FILECOLMANSET),
      Edit_FileColManSet(IDC_EDIT_FILECOLMANSET),
      UpDown_File(IDC_UPDOWN_FILE, 1, 100),
      Label4(IDC_LABEL4),
      CheckBox_AtbColManSet(IDC_CHECKBOX_ATBCOLMANSET),
      Edit_AtbColManSet(IDC_EDIT_ATBCOLMANSET),
      UpDown_Attribute(IDC_UPDOWN_ATTRIBUTE, 1, 100),
      Label5(IDC_LABEL5),
      CheckBox_AutoQuit(IDC_CHECKBOX_AUTOQUIT),
      RadioGroup_R(IDC_RADIOGROUP_R, IDC_RADIOGROUP_R + 1, PolicyItems(IDC_RADIOGROUP_R)),
      RadioGroup_S(IDC_RADIOGROUP_S, IDC_RADIOGROUP_S + 1, PolicyItems(IDC_RADIOGROUP_S)),
      RadioGroup_H(IDC_RADIOGROUP_H, IDC_RADIOGROUP_H + 1, PolicyItems(IDC_RADIOGROUP_H)),
      RadioGroup_A(IDC_RADIOGROUP_A, IDC_RADIOGROUP_A + 1, PolicyItems(IDC_RADIOGROUP_A)),
      RadioGroup_C(IDC_RADIOGROUP_C, IDC_RADIOGROUP_C + 1, PolicyItems(IDC_RADIOGROUP_C)),
      RadioGroup_E(IDC_RADIOGROUP_E, IDC_RADIOGROUP_E + 1, PolicyItems(IDC_RADIOGROUP_E)),
      StaticText1(IDC_STATICTEXT1) {

    // Design state, before any handler is attached.
    OKBtn.Owner = this;
    OKBtn.ModalResult = mrOk;
    CancelBtn.Owner = this;
    CancelBtn.ModalResult = mrCancel;
    DefaultButton = &OKBtn;
    CancelButton = &CancelBtn;


    RadioGroup_ListType.SetItemIndex(0);
    Edit_BasePath.SetEnabled(false);
    Button_BasePath.SetEnabled(false);
    Edit_SrcPath.SetEnabled(false);
    Label3.Font.Height = 19;
    Label3.Font.Bold = true;
    Edit_ConvPath.SetEnabled(false);
    Button_ConvDest.SetEnabled(false);

    Edit_FileColManSet.SetText("1");
    Edit_FileColManSet.SetEnabled(false);
    UpDown_File.SetPosition(1);
    UpDown_File.SetEnabled(false);
    Edit_AtbColManSet.SetText("1");
    Edit_AtbColManSet.SetEnabled(false);
    UpDown_Attribute.SetPosition(1);
    UpDown_Attribute.SetEnabled(false);

    for (TRadioGroup* group : {&RadioGroup_R, &RadioGroup_S, &RadioGroup_H, &RadioGroup_A, &RadioGroup_C,
                               &RadioGroup_E})
        group->SetItemIndex(0);

    OpenDialog_ListFile.Filter = RcString(IDS_ALL_FILES_FILTER);
    // A list is only read: "open as read-only" would mean nothing.
    OpenDialog_ListFile.HideReadOnly = true;

    OKBtn.OnClick = [this] { OKBtnClick(); };
    Button_SetDefault.OnClick = [this] { Button_SetDefaultClick(); };
    Button_FileList.OnClick = [this] { Button_FileListClick(); };
    Button_GetInfo.OnClick = [this] { Button_GetInfoClick(); };
    // The list is shown from its first line while the rest is read.
    Memo_FileInfo.FollowsNewLines = false;
    Memo_FileInfo.CopyCommandText = RcString(IDS_LOG_COPY);
    Memo_FileInfo.SelectAllCommandText = RcString(IDS_LOG_SELECT_ALL);
    Button_BasePath.OnClick = [this] { Button_BasePathClick(); };
    Button_ConvDest.OnClick = [this] { Button_ConvDestClick(); };
    RadioGroup_ListType.OnClick = [this] { RadioGroup_ListTypeClick(); };
    CheckBox_BasePath.OnClick = [this] { CheckBox_BasePathClick(); };
    CheckBox_ConvPath.OnClick = [this] { CheckBox_ConvPathClick(); };
    CheckBox_FileColManSet.OnClick = [this] { CheckBox_FileColManSetClick(); };
    CheckBox_AtbColManSet.OnClick = [this] { CheckBox_AtbColManSetClick(); };

    // Tabs in display order; the first one shows on opening.
    PageControl1.Pages = {
        {RcString(IDS_PAGE_FILELIST), {&Label1, &Edit_FileList, &Button_FileList, &Button_GetInfo, &Label2, &Memo_FileInfo}},
        {RcString(IDS_PAGE_LISTTYPE),
         {&RadioGroup_ListType, &GroupBox_Conv, &CheckBox_BasePath, &Edit_BasePath, &Button_BasePath,
          &CheckBox_ConvPath, &Edit_SrcPath, &Label3, &Edit_ConvPath, &Button_ConvDest}},
        {RcString(IDS_PAGE_LISTDETAILS),
         {&CheckBox_Header, &CheckBox_FileColManSet, &Edit_FileColManSet, &UpDown_File, &Label4,
          &CheckBox_AtbColManSet, &Edit_AtbColManSet, &UpDown_Attribute, &Label5, &CheckBox_AutoQuit}},
        {RcString(IDS_PAGE_ATTRIBUTES),
         {&RadioGroup_R, &RadioGroup_S, &RadioGroup_H, &RadioGroup_A, &RadioGroup_C, &RadioGroup_E, &StaticText1}},
    };
    PageControl1.SetActivePage(0);

    // Each up-down comes before its edit here: the native arrow pair writes
    // its position into the edit when it is set, and the edit's own text
    // (possibly beyond the arrows' range) must be the one that stays.
    for (TControl* c : std::initializer_list<TControl*>{
             &PageControl1, &Label1, &Edit_FileList, &Button_FileList, &Button_GetInfo, &Label2, &Memo_FileInfo,
             &RadioGroup_ListType, &GroupBox_Conv, &CheckBox_BasePath, &Edit_BasePath, &Button_BasePath,
             &CheckBox_ConvPath, &Edit_SrcPath, &Label3, &Edit_ConvPath, &Button_ConvDest, &CheckBox_Header,
             &CheckBox_FileColManSet, &UpDown_File, &Edit_FileColManSet, &Label4, &CheckBox_AtbColManSet,
             &UpDown_Attribute, &Edit_AtbColManSet, &Label5, &CheckBox_AutoQuit, &RadioGroup_R, &RadioGroup_H,
             &RadioGroup_S, &RadioGroup_A, &RadioGroup_C, &RadioGroup_E, &StaticText1, &Button_SetDefault, &OKBtn,
             &CancelBtn})
        Register(*c);
    TakeResourceTexts(*this);

    FormCreate();
    LoadControls();
}

void TDlg_OpenWithParam::FormCreate() { DragAcceptFiles(); }

std::array<TRadioGroup*, 6> TDlg_OpenWithParam::PolicyGroups() {
    // In the order of the attribute table.
    return {&RadioGroup_R, &RadioGroup_H, &RadioGroup_S, &RadioGroup_A, &RadioGroup_C, &RadioGroup_E};
}

void TDlg_OpenWithParam::LoadControls() {
    const OptionSet& o = *Options;
    Edit_FileList.SetText(o.ListFile);
    RadioGroup_ListType.SetItemIndex(ListTypeToItem(o.ListType));
    CheckBox_BasePath.SetChecked(!o.BasePath.empty());
    Edit_BasePath.SetText(o.BasePath);
    CheckBox_ConvPath.SetChecked(!o.SrcPath.empty());
    Edit_SrcPath.SetText(o.SrcPath);
    Edit_ConvPath.SetText(o.ConvPath);
    CheckBox_Header.SetChecked(!o.HasHeader);
    LoadColumn(o.FileColumn, UpDown_File, Edit_FileColManSet, CheckBox_FileColManSet);
    LoadColumn(o.AtbColumn, UpDown_Attribute, Edit_AtbColManSet, CheckBox_AtbColManSet);
    CheckBox_AutoQuit.SetChecked(o.AutoQuit);
    const AttributesSet& a = *o.Attributes;
    for (std::size_t i = 0; i < AttributeTable.size(); ++i)
        PolicyGroups()[i]->SetItemIndex(PolicyToItem(a.*AttributeTable[i].Policy));
}

void TDlg_OpenWithParam::ResetControls() {
    RadioGroup_ListType.SetItemIndex(0);
    for (TCheckBox* box : {&CheckBox_BasePath, &CheckBox_ConvPath, &CheckBox_Header, &CheckBox_FileColManSet,
                           &CheckBox_AtbColManSet, &CheckBox_AutoQuit})
        box->SetChecked(false);
    for (TRadioGroup* group : PolicyGroups()) group->SetItemIndex(0);
}

void TDlg_OpenWithParam::OKBtnClick() {
    // Both column texts are converted before anything is written, so a
    // refused number leaves Options as it was and the dialog open.
    const std::int32_t fileColumn = ColumnSetting(CheckBox_FileColManSet, Edit_FileColManSet);
    const std::int32_t atbColumn = ColumnSetting(CheckBox_AtbColManSet, Edit_AtbColManSet);
    // A typed path that code page 932 cannot hold, not even by short names,
    // has been named in a box: the dialog stays open for it to be corrected,
    // Options as they were.
    AnsiString listFile, basePath, srcPath, convPath;
    const bool conversion = CheckBox_ConvPath.Checked();
    if (!Edit_FileList.TakePathText(listFile) ||
        (CheckBox_BasePath.Checked() && !Edit_BasePath.TakePathText(basePath)) ||
        (conversion && (!Edit_SrcPath.TakePathText(srcPath) || !Edit_ConvPath.TakePathText(convPath)))) {
        OKBtn.KeepOpen();
        return;
    }

    OptionSet& o = *Options;
    o.SetDefaults();
    o.ListFile = listFile;
    o.ListType = ItemToListType(RadioGroup_ListType.ItemIndex());
    o.BasePath = basePath;
    if (conversion) {
        o.SrcPath = srcPath;
        o.ConvPath = convPath;
    }
    o.HasHeader = !CheckBox_Header.Checked();
    o.FileColumn = fileColumn;
    o.AtbColumn = atbColumn;
    o.AutoQuit = CheckBox_AutoQuit.Checked();
    AttributesSet& a = *o.Attributes;
    for (std::size_t i = 0; i < AttributeTable.size(); ++i)
        a.*AttributeTable[i].Policy = ItemToPolicy(PolicyGroups()[i]->ItemIndex());
}

void TDlg_OpenWithParam::Button_SetDefaultClick() { ResetControls(); }

void TDlg_OpenWithParam::Button_FileListClick() {
    if (OpenDialog_ListFile.Execute(this)) Edit_FileList.SetText(OpenDialog_ListFile.FileName);
}

void TDlg_OpenWithParam::Button_BasePathClick() {
    const AnsiString folder = SelectFolder(Options->ListFolder, this);
    if (!folder.empty()) Edit_BasePath.SetText(folder);
}

void TDlg_OpenWithParam::Button_ConvDestClick() {
    const AnsiString folder = SelectFolder(Options->ListFolder, this);
    if (!folder.empty()) Edit_ConvPath.SetText(folder);
}

void TDlg_OpenWithParam::Button_GetInfoClick() {
    // Asked again while a preview is read: that one stops and this one
    // starts over, with the path the edit holds then.
    if (previewing_) {
        previewAgain_ = true;
        return;
    }
    do {
        previewAgain_ = false;
        ShowListFile(Edit_FileList.Text());
    } while (previewAgain_ && ModalResult == mrNone);
}

void TDlg_OpenWithParam::ShowListFile(const AnsiString& path) {
    // Opened before the view is touched: a file that cannot be opened
    // throws, and the view keeps its text. Every line is shown, however
    // many; CR LF, LF and CR alone all end a line.
    ListStream lines(Files(), path);
    Memo_FileInfo.Clear();
    previewing_ = true;
    struct Done {
        bool& previewing;
        ~Done() { previewing = false; }
    } done{previewing_};
    Application->RunWork([&] {
        std::string_view line;
        while (ModalResult == mrNone && !previewAgain_ && lines.Next(line)) {
            Memo_FileInfo.AddLine(AnsiString(line));
            Application->ProcessMessages();
        }
    });
}

void TDlg_OpenWithParam::RadioGroup_ListTypeClick() {
    switch (RadioGroup_ListType.ItemIndex()) {
        case 0:
            CheckBox_BasePath.SetEnabled(true);
            CheckBox_ConvPath.SetEnabled(true);
            break;
        case 1:
            CheckBox_BasePath.SetEnabled(true);
            CheckBox_ConvPath.SetEnabled(false);
            break;
        case 2:
            CheckBox_BasePath.SetEnabled(false);
            CheckBox_ConvPath.SetEnabled(true);
            break;
        default:
            break;
    }
}

void TDlg_OpenWithParam::CheckBox_BasePathClick() {
    const bool on = CheckBox_BasePath.Checked();
    Edit_BasePath.SetEnabled(on);
    Button_BasePath.SetEnabled(on);
}

void TDlg_OpenWithParam::CheckBox_ConvPathClick() {
    const bool on = CheckBox_ConvPath.Checked();
    Edit_SrcPath.SetEnabled(on);
    Edit_ConvPath.SetEnabled(on);
    Button_ConvDest.SetEnabled(on);
}

void TDlg_OpenWithParam::CheckBox_FileColManSetClick() {
    const bool on = CheckBox_FileColManSet.Checked();
    Edit_FileColManSet.SetEnabled(on);
    UpDown_File.SetEnabled(on);
}

void TDlg_OpenWithParam::CheckBox_AtbColManSetClick() {
    const bool on = CheckBox_AtbColManSet.Checked();
    Edit_AtbColManSet.SetEnabled(on);
    UpDown_Attribute.SetEnabled(on);
}

void TDlg_OpenWithParam::WMDropFiles(const std::vector<AnsiString>& paths) {
    if (paths.empty()) return;
    // The whole path, however long: a cut one could name another file.
    Edit_FileList.SetText(paths.front());
}
