import QtQuick

// A row as narrow as its content with a fixed gap between neighbours.
Row {
    property real gap: 8
    spacing: gap
}
