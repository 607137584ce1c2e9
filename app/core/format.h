// Texts of durations, byte counts and tag values, and date-times cut to whole seconds.
#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>

namespace sorvella {

// Under one hour "MM:SS" (03:05); from one hour on "H:MM:SS" (1:02:03). Whole seconds count;
// a fraction of a second is dropped.
QString formatHMS(std::chrono::milliseconds duration);

// The date-time without its fraction of a second.
QDateTime truncatedToSeconds(const QDateTime& dateTime);

// Under 1024: "512 B"; otherwise divided by 1024 while at least 1024, at most five times,
// written with two decimals and "KB", "MB", "GB", "TB" or "PB" (1.50KB).
QString toHumanReadableFileSize(qint64 bytes);

// Every carriage return and every line feed replaced by one blank.
QString withoutNewlines(const QString& text);

}  // namespace sorvella
