import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Sorvella

// App bars of the application theme: on the surface, without elevation, action icons in the
// primary colour; elevation 2 while the page's content is scrolled under the bar.
T.ToolBar {
    id: control

    // The page's scrolling content, when the bar is the header of a page that has one.
    property Flickable scrollingContent: null
    readonly property bool contentScrolledUnder: scrollingContent !== null
                                                 && scrollingContent.contentY > scrollingContent.originY

    // Looks two levels into the page's content: the list itself, or a list in a layout.
    function findScrollingContent() {
        const page = control.parent;
        if (!page || page.contentChildren === undefined || page.header !== control)
            return null;
        const search = (items, depth) => {
            for (let i = 0; i < items.length; ++i) {
                const item = items[i];
                if (item instanceof Flickable)
                    return item;
                if (depth > 0) {
                    const inner = search(item.children, depth - 1);
                    if (inner)
                        return inner;
                }
            }
            return null;
        };
        return search(page.contentChildren, 1);
    }
    onParentChanged: Qt.callLater(() => control.scrollingContent = control.findScrollingContent())
    Component.onCompleted: scrollingContent = findScrollingContent()

    Material.elevation: contentScrolledUnder ? 2 : 0
    Material.foreground: Theme.primary

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    spacing: 16
    font: Theme.font("titleLarge", 600, 24)

    background: Rectangle {
        objectName: "toolBarBackground"
        implicitHeight: 48
        color: Theme.surface
    }

    // The shadow of the raised bar, below it and over the content, in the scheme's shadow
    // colour; a child of the bar itself (not of its content, which sizes the bar), so pages
    // that give the bar a background of their own keep it.
    readonly property Item shadow: Rectangle {
        parent: control
        objectName: "appBarShadow"
        visible: control.Material.elevation > 0
        y: control.height
        z: 1
        width: control.width
        height: 3 * control.Material.elevation
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.withAlpha(Theme.shadow.a > 0 ? Theme.shadow : "black", 0.2) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
