// The system's file and folder choosers, through `zenity` run as a child process.
//
// zenity is looked up on PATH at every call. Every value (title, file name, filter) goes to it as
// an argument of its own in the "--option=value" form, so nothing is ever read by a shell and a
// value that starts with a dash cannot pass for an option. Each call answers with the chosen
// path(s), exactly as zenity printed them but for the final line feed, or with nothing when the
// user cancels (or confirms without a choice).
//
// A chooser that cannot run (zenity not installed, it crashed or failed) throws ChooserError
// when awaited, so the failure reaches the caller instead of looking like a cancel.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

struct ChooserError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One existing folder. `title` is the dialog's title (empty gives an empty title).
QCoro::Task<std::optional<QString>> chooseFolder(QString title = {});

// One existing file whose name ends in one of `extensions` (given without the dot, e.g. "jpg";
// matched in any letter case); any file when the list is empty. An extension holding anything
// but letters, digits, '_', '-' or '+' throws std::invalid_argument when awaited.
QCoro::Task<std::optional<QString>> chooseFile(QStringList extensions, QString title = {});

// Like chooseFile, with several files allowed; never an empty list.
QCoro::Task<std::optional<QStringList>> chooseFiles(QStringList extensions, QString title = {});

// A path to save to, with `prompt` as the dialog's title and `proposedName` filled in as the
// file name. The dialog asks before an existing file is chosen for overwriting.
QCoro::Task<std::optional<QString>> chooseSaveFile(QString prompt, QString proposedName);

}  // namespace sorvella::platform
