// The string table's entries, the document string's fields and the version
// information, as the program hands them to the framework.
#include "res/Resources.h"
#include "framework/afxwin.h"
#include "res/resource.h"

#include "TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace {

using testing_support::Range;

TEST(StringTable, Holds58EntriesUnderTheFrameworksNumbersAndAnswerModesOwn) {
    std::set<UINT> expected{128,   32771, 57344, 57345, 57653, 57664,
                            57665, 57680, 57681, 59392, 61202, 61203};
    // Answer mode: its three commands' prompts and its texts; the record window's texts; standard
    // notation's command and texts; listening's texts.
    for (const auto& range :
         {Range(57600u, 57604u), Range(57616u, 57637u), Range(57640u, 57644u),
          Range(59136u, 59142u), Range(61184u, 61190u), Range(32772u, 32775u),
          Range(32800u, 32817u), Range(32870u, 32888u), Range(32900u, 32915u),
          Range(32940u, 32941u), Range(32840u, 32845u), Range(32950u, 32956u)}) {
        expected.insert(range.begin(), range.end());
    }
    std::set<UINT> ids;
    for (const StringEntry& entry : g_strings) {
        EXPECT_TRUE(ids.insert(entry.id).second) << "twice: " << entry.id;
        EXPECT_FALSE(QString::fromUtf8(entry.text).isEmpty()) << entry.id;
    }
    EXPECT_EQ(g_strings.size(), 58u + 20u + 19u + 16u + 2u + 7u + 8u);
    EXPECT_EQ(ids, expected);
}

TEST(StringTable, ProgramsOwnEntries) {
    afx::SetResources(&SolvaretResources());
    EXPECT_EQ(QString::fromUtf8(afx::LoadString(AFX_IDS_APP_TITLE)), "Solvaret");
    EXPECT_EQ(QString::fromUtf8(afx::LoadString(ID_OPTIONS)),
              QString::fromUtf8(u8"オプション画面を表示します\tオプション画面を表示します"));
    CSingleDocTemplate docTemplate(IDR_MAINFRAME, nullptr, nullptr, nullptr);
    const std::pair<CDocTemplate::DocStringIndex, const char*> fields[] = {
        {CDocTemplate::windowTitle, "Solvaret"},
        {CDocTemplate::docName, ""},
        {CDocTemplate::fileNewName, "Solvar"},
        {CDocTemplate::filterName, ""},
        {CDocTemplate::filterExt, ""},
        {CDocTemplate::regFileTypeId, "Solvaret.Document"},
        {CDocTemplate::regFileTypeName, "Solvar Document"},
    };
    for (const auto& [index, text] : fields) {
        EXPECT_EQ(docTemplate.GetDocString(index), text) << index;
    }
    EXPECT_EQ(QString::fromUtf8(afx::LoadString(IDR_MAINFRAME)).count('\n'), 6);
    afx::SetResources(nullptr);
}

TEST(VersionInfo, FieldsOfVersion1001) {
    const VersionInfo* version = SolvaretResources().version;
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(QString::fromUtf8(version->fileVersion), "1, 0, 0, 1");
    EXPECT_EQ(QString::fromUtf8(version->productVersion), "1, 0, 0, 1");
    EXPECT_EQ(QString::fromUtf8(version->companyName), "");
    EXPECT_EQ(QString::fromUtf8(version->fileDescription),
              QString::fromUtf8(u8"Solvaret MFC ｱﾌﾟﾘｹｰｼｮﾝ"));
    EXPECT_EQ(QString::fromUtf8(version->internalName), "Solvaret");
    EXPECT_EQ(QString::fromUtf8(version->legalTrademarks), "");
    EXPECT_EQ(QString::fromUtf8(version->originalFilename), "solvaret");
    EXPECT_EQ(QString::fromUtf8(version->productName), QString::fromUtf8(u8"Solvaret ｱﾌﾟﾘｹｰｼｮﾝ"));
    EXPECT_FALSE(QString::fromUtf8(version->legalCopyright).isEmpty());
}

} // namespace
