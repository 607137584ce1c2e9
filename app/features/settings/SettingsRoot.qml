import QtQuick
import QtQuick.Controls
import Sorvella

// The first page of the settings section: one scrolling column of setting sections.
Page {
    id: page
    objectName: "settingsRoot"
    title: "Settings"
    background: Rectangle { color: Theme.surface }

    header: TitledAppBar {
        title: page.title
        navigator: page.StackView.view
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 64
            SplitTagsSettingsSection { width: sections.width }
            SettingsAlbumGridSection { width: sections.width }
            SettingsThemeSection { width: sections.width }
            ThemeColorPicker { width: sections.width }
            LastFmSettingsSection { width: sections.width }
        }
    }
}
