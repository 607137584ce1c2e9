import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The menu bar above the layout, with the key equivalents of its items as window shortcuts.
FocusScope {
    id: menuRoot

    default property alias content: body.data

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

    // In the window's own menu bar slot the bar stays above full-window pages (the now-playing
    // view, the full-screen cover), as a desktop's menu bar does; at the top of the layout
    // where the window has no such slot.
    property bool _installed: false
    // Made hidden while the catalogue loads: the bar and its keys come when it first shows, and
    // stay while full-window pages cover it.
    property bool live: false

    function _install() {
        if (live || !visible)
            return
        live = true
        const window = ApplicationWindow.window
        if (window && window.menuBar !== undefined) {
            window.menuBar = bar
            _installed = true
        }
    }
    onVisibleChanged: _install()
    // The menus stay; a menu's entries are made again only when the shell says they changed, so
    // an open menu stays open while the settings row is written. Made here, one at a time and in
    // their order: the application is made over several turns while the catalogue loads, and
    // what an instantiator makes then comes in no fixed order, which left titles on the bar in
    // another order than their menus (and a lost click after Escape, see below). Each menu is
    // made over turns of its own; the whole bar at once would hold the busy indicator still.
    readonly property bool made: _menusMade === Shell.menuCount
    property int _menusMade: 0
    function _makeNextMenu() {
        if (_menusMade >= Shell.menuCount)
            return
        const incubator = menuComponent.incubateObject(bar, { index: _menusMade })
        const take = () => {
            // The bar went while the menu was being made.
            if (!bar) {
                incubator.object.destroy()
                return
            }
            bar.addMenu(incubator.object)
            ++_menusMade
            _makeNextMenu()
        }
        if (incubator.status === Component.Ready)
            take()
        else
            incubator.onStatusChanged = status => {
                if (status === Component.Ready)
                    take()
            }
    }
    Component.onCompleted: {
        _makeNextMenu()
        _install()
    }
    Component.onDestruction: {
        const window = ApplicationWindow.window
        if (window && _installed && window.menuBar === bar)
            window.menuBar = null
    }

    // The bar's title that opens `menu`.
    function titleOf(menu) {
        for (let i = 0; i < bar.count; ++i) {
            const title = bar.itemAt(i)
            if (title && title.menu === menu)
                return title
        }
        return null
    }

    MenuBar {
        id: bar
        objectName: "rootMenuBar"
        width: menuRoot.width
        focusPolicy: Qt.NoFocus
    }

    Component {
        id: menuComponent
        Menu {
            id: menu
            required property int index
            title: Shell.menuTitle(index)

            function fill() {
                while (count > 0) {
                    const old = takeItem(0)
                    if (old)
                        old.destroy()
                }
                // Made with the bar as their parent item: addItem takes them into the menu.
                for (const entry of Shell.menuItems(index))
                    addItem(entryComponent.createObject(bar, { modelData: entry }))
            }
            Component.onCompleted: fill()

            // A menu that closes while the pointer rests on its title (closed with Escape)
            // leaves the bar waiting to close it once more, and the next click on the title
            // is lost. A title disabled while its menu hides lets the bar go back to rest.
            onAboutToHide: {
                const title = menuRoot.titleOf(menu)
                if (title && title.hovered) {
                    title.enabled = false
                    Qt.callLater(() => title.enabled = true)
                }
            }

            Connections {
                target: Shell
                function onMenuChanged(changed) {
                    if (changed === menu.index) {
                        menu.fill()
                        menuRoot.refreshKeys()
                    }
                }
            }
        }
    }

    Component {
        id: entryComponent
        MenuItem {
            id: entry
            required property var modelData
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
    }

    FocusScope {
        id: body
        anchors.fill: parent
        anchors.topMargin: menuRoot._installed ? 0 : bar.height
        focus: true
    }

    // The key equivalents work whether or not a menu is open, whatever has the focus. The
    // Shortcut objects are made once, each for one key, and run the item that has that key
    // when it is pressed: Shortcut objects remade with every change of the menus (which comes
    // with every section change) stopped answering after the first change.
    property var keyedItems: keyedItemsNow()
    function keyedItemsNow() {
        const all = []
        for (let m = 0; m < Shell.menuCount; ++m)
            for (const i of Shell.menuItems(m))
                if (i.shortcut.length > 0)
                    all.push(i)
        return all
    }
    function refreshKeys() { keyedItems = keyedItemsNow() }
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
        enabled: menuRoot.live && sequence.length > 0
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
