// The program's folders for a test, under a temporary folder of its own: the support folder
// (root/support, where the catalogue and the cover cache live) and the documents folder
// (root/docs), as the directories service gives them to Paths.
#pragma once

#include <QString>

namespace sorvella::test {

// Points the directories service at root/support and root/docs; Paths forgets the folders it
// had, so the next Paths::setupPaths() takes these.
void useFoldersUnder(const QString& root);

// The cover cache's index under root/support, as the program registers it.
void useCoverCacheUnder(const QString& root);

}  // namespace sorvella::test
