// Version resource 1: file and product version 1.0.0.1.
#include "res/Resources.h"

const VersionInfo g_versionInfo{
    .fileVersion = u8"1, 0, 0, 1",
    .productVersion = u8"1, 0, 0, 1",
    .companyName = u8"",
    .fileDescription = u8"Solvaret MFC ｱﾌﾟﾘｹｰｼｮﾝ",
    .internalName = u8"Solvaret",
    .legalCopyright = u8"Copyright (C) 2026 Solvaret の開発者",
    .legalTrademarks = u8"",
    .originalFilename = u8"solvaret",
    .productName = u8"Solvaret ｱﾌﾟﾘｹｰｼｮﾝ",
};
