import QtQuick
import Sorvella

// Every section's navigator in one stack, in declaration order: only the current one shows,
// and a section is built the first time it becomes current, then kept with its pages.
FocusScope {
    id: content

    property var activated: ({})
    readonly property int currentIndex: Shell.currentIndex

    function activate(index) {
        if (activated[index])
            return
        const next = Object.assign({}, activated)
        next[index] = true
        activated = next
    }

    // A back request: pops the current section's top page, never its first one.
    function popCurrent() {
        const loader = stack.itemAt(currentIndex)
        if (loader && loader.item && loader.item.depth > 1)
            loader.item.pop()
    }

    onCurrentIndexChanged: activate(currentIndex)
    Component.onCompleted: activate(currentIndex)

    Repeater {
        id: stack
        model: Shell.allKeys

        delegate: Loader {
            required property string modelData
            required property int index
            anchors.fill: parent
            visible: index === content.currentIndex
            focus: visible
            active: content.activated[index] === true
            sourceComponent: SectionNavigator { key: modelData }
        }
    }
}
