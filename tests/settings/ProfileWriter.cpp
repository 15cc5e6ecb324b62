// Helper of the store tests: a second running copy that writes the five
// settings over and over. Usage: profile_writer <id> <rounds>; round r writes
// the value id * 1000000 + r to every key. The store is found as the program
// finds it (XDG_CONFIG_HOME).
#include "framework/afxwin.h"
#include "settings/Settings.h"

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const int id = std::atoi(argv[1]);
    const int rounds = std::atoi(argv[2]);
    CWinApp app("Solvaret");
    app.SetRegistryKey("Solvaret");
    for (int r = 0; r < rounds; ++r) {
        for (const char* key :
             {kSoundOn.name, kWordOn.name, kInterval.name, kUpNoteOnly.name, kSinterval.name}) {
            if (!app.WriteProfileInt(kSettingSection, key, id * 1000000 + r)) {
                return 1;
            }
        }
    }
    return 0;
}
