/*
 * Looks up each text by template id and item id, 0 being the caption.
 */
#include "FormTexts.h"

#include "resources/RcTexts.h"

void TakeResourceTexts(TForm& form) {
    if (HasRcString(form.TemplateId, 0)) form.Caption = RcString(form.TemplateId, 0);
    for (TControl* control : form.Controls)
        if (HasRcString(form.TemplateId, control->Id)) control->SetText(RcString(form.TemplateId, control->Id));
    for (TMenuItem* item : form.MenuItems) {
        if (!HasRcString(form.TemplateId, item->Id)) continue;
        const AnsiString& text = RcString(form.TemplateId, item->Id);
        // Without a tab, find returns npos and substr keeps the whole text.
        item->SetText(text.substr(0, text.find('\t')));
    }
}
