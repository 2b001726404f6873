#include "OptionSet.h"

void AttributesSet::SetDefaults() {
    ReadOnly = RestoreFromList;
    Hidden = RestoreFromList;
    System = RestoreFromList;
    Archive = RestoreFromList;
    Compressed = RestoreFromList;
    Encrypted = RestoreFromList;
}

OptionSet::OptionSet() : Attributes(std::make_unique<AttributesSet>()) { SetDefaults(); }

void OptionSet::SetDefaults() {
    AutoQuit = false;
    HasHeader = true;
    ListType = 0;
    FileColumn = -1;
    AtbColumn = -1;
    BasePath.clear();
    SrcPath.clear();
    ConvPath.clear();
    ListFile.clear();
    ListFolder.clear();
    Attributes->SetDefaults();
}
