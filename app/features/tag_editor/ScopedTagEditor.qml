import QtQuick
import QtQuick.Controls
import Sorvella

// The tag editor as other views open it (`TagEditorPages.open(trackIds)`): a tag-editing state
// of its own for as long as the page exists, and the editor over it.
TagEditor {
    id: scoped
    objectName: "scopedTagEditor"

    property var trackIds: []

    editor: TagEditorPageState {
        trackIds: scoped.trackIds
    }
}
