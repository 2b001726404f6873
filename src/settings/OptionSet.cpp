#include "OptionSet.h"

#include "AttributeTable.h"

void AttributesSet::SetDefaults() {
    for (const AttributeInfo& a : AttributeTable) this->*a.Policy = AttributePolicy::RestoreFromList;
}

OptionSet::OptionSet() : Attributes(std::make_unique<AttributesSet>()) { SetDefaults(); }

void OptionSet::SetDefaults() {
    AutoQuit = false;
    HasHeader = true;
    ListType = ListKind::Automatic;
    FileColumn = -1;
    AtbColumn = -1;
    BasePath.clear();
    SrcPath.clear();
    ConvPath.clear();
    ListFile.clear();
    ListFolder.clear();
    Verify = false;
    UndoFile.clear();
    UndoAsked = false;
    Jobs = 0;
    Attributes->SetDefaults();
}
