import QtQuick
import QtQuick.Controls
import Sorvella

// "Content": files per format and the counts of albums, artists, genres and labels.
SettingsSection {
    id: section
    objectName: "libraryContentSection"
    title: "Content"
    description: ["The content of your libary is summarized here. Use the scan buttons to manually scan for new tracks."]

    Column {
        width: section.rightWidth

        LibraryContentState { id: content }

        function cell(text, right, padded) {
            return { text: text, right: right, padded: padded }
        }

        Label {
            text: "Files"
            font: Theme.font("titleSmall", 700)
            color: Theme.onSurface
        }
        LibraryStatsTable {
            objectName: "filesTable"
            width: parent.width
            rows: {
                const c = parent.cell
                const out = [[c("format", false, false), c("files", true, true), c("size", true, true),
                              c("bitrate", true, false)]]
                for (const row of content.formatRows)
                    out.push([c(row.format, false, false), c(row.files, true, true), c(row.size, true, true),
                              c(row.bitrate, true, false)])
                const total = content.totalRow
                out.push([c("total", false, false), c(total.files, true, true), c(total.size, true, true),
                          c(total.bitrate, true, false)])
                return out
            }
        }
        Item { width: 1; height: 24 }
        Label {
            text: "Counts"
            font: Theme.font("titleSmall", 700)
            color: Theme.onSurface
        }
        LibraryStatsTable {
            objectName: "countsTable"
            width: parent.width
            rows: {
                const c = parent.cell
                const out = []
                for (const row of content.countRows)
                    out.push([c(row.label, false, false), c(row.value, true, false)])
                return out
            }
        }
    }
}
