// Private to the framework: the open and save dialogs of the standard file
// commands. They are Qt's own (non-native) file dialogs, labelled in
// Japanese, offering only the all-files filter.
#pragma once

#include <optional>
#include <string>

class QString;

namespace afx {

// The file to open, as a file-system path, or nothing when cancelled.
std::optional<std::string> PromptOpenFileName();
// The file to save to: proposes `proposedName` (no extension is added) in
// `directory`; an existing file is replaced only after the user agreed.
// Nothing when cancelled.
std::optional<std::string> PromptSaveFileName(const QString& proposedName,
                                              const QString& directory);

} // namespace afx
