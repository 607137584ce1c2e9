import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The menu bar above the layout, with the key equivalents of its items as window shortcuts.
FocusScope {
    id: menuRoot

    default property alias content: body.data
    property var menus: Shell.menus()

    function refresh() { menus = Shell.menus() }

    function run(item) {
        switch (item.action) {
        case "about": Dialogs.openAbout(); break
        case "feedback": Links.launchInfoMail(); break
        case "checkForUpdates": Links.checkForUpdates(); break
        case "quit": Qt.quit(); break
        case "settings": Shell.selectKey("settings"); break
        case "go": Shell.selectKey(item.key); break
        case "back": Shell.maybePop(); break
        case "toggleSidebar": Shell.toggleSidebarCollapse(); break
        case "find": Shell.activateSearch(); break
        }
    }

    Connections {
        target: Shell
        function onSettingsChanged() { menuRoot.refresh() }
        function onSectionsChanged() { menuRoot.refresh() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MenuBar {
            id: bar
            objectName: "rootMenuBar"
            Layout.fillWidth: true
            focusPolicy: Qt.NoFocus

            Instantiator {
                model: menuRoot.menus
                delegate: Menu {
                    id: menu
                    title: modelData.title
                    property var entries: modelData.items

                    Instantiator {
                        model: menu.entries
                        delegate: MenuItem {
                            id: entry
                            text: modelData.label
                            focusPolicy: Qt.NoFocus
                            property string shortcutText: modelData.shortcut
                            contentItem: RowLayout {
                                spacing: 24
                                Label {
                                    textFormat: Text.PlainText
                                    text: entry.text
                                    font: Theme.font("bodySmall", 400, 13)
                                    color: Theme.onSurface
                                    Layout.fillWidth: true
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    text: entry.shortcutText
                                    visible: text.length > 0
                                    font: Theme.font("bodySmall", 400, 13)
                                    color: Theme.onSurfaceVariant
                                }
                            }
                            onTriggered: menuRoot.run(modelData)
                        }
                        onObjectAdded: (index, object) => menu.insertItem(index, object)
                        onObjectRemoved: (index, object) => menu.removeItem(object)
                    }
                }
                onObjectAdded: (index, object) => bar.insertMenu(index, object)
                onObjectRemoved: (index, object) => bar.removeMenu(object)
            }
        }

        FocusScope {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
        }
    }

    // The key equivalents work whether or not a menu is open, whatever has the focus. The
    // Shortcut objects are made once, each for one key, and run the item that has that key
    // when it is pressed: Shortcut objects remade with every change of the menus (which comes
    // with every section change) stopped answering after the first change.
    readonly property var keyedItems: {
        const all = []
        for (const m of menuRoot.menus)
            for (const i of m.items)
                if (i.shortcut.length > 0)
                    all.push(i)
        return all
    }
    readonly property string quitKey: {
        for (const i of keyedItems)
            if (i.action === "quit")
                return i.shortcut
        return ""
    }

    function runKey(sequence) {
        for (const i of keyedItems) {
            if (i.shortcut === sequence) {
                run(i)
                return
            }
        }
    }

    component MenuShortcut: Shortcut {
        context: Qt.ApplicationShortcut
        enabled: sequence.length > 0
        onActivated: menuRoot.runKey(sequence)
    }
    MenuShortcut { sequence: "Ctrl+1" }
    MenuShortcut { sequence: "Ctrl+2" }
    MenuShortcut { sequence: "Ctrl+3" }
    MenuShortcut { sequence: "Ctrl+4" }
    MenuShortcut { sequence: "Ctrl+5" }
    MenuShortcut { sequence: "Ctrl+6" }
    MenuShortcut { sequence: "Ctrl+7" }
    MenuShortcut { sequence: "Ctrl+8" }
    MenuShortcut { sequence: "Ctrl+9" }
    MenuShortcut { sequence: "Ctrl+[" }
    MenuShortcut { sequence: "Ctrl+\\" }
    MenuShortcut { sequence: "Ctrl+," }
    MenuShortcut { sequence: "Ctrl+F" }
    MenuShortcut { sequence: menuRoot.quitKey }
}
