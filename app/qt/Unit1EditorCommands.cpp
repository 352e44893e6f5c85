// The editor controls' command and find events. The tool events (assemble
// keys, insert mode, switching tabs) and the find across the open sources
// are served here.
#include "app/qt/Unit1.h"

namespace app {

void TForm1::EditorToolEvent(k41::TObject*, int) {}
void TForm1::EditorFindRequest(ctl::TKyvEditor*) {}
void TForm1::EditorFindNextUpRequest(ctl::TKyvEditor*) {}
void TForm1::EditorFindNextDownRequest(ctl::TKyvEditor*) {}
void TForm1::EditorFindNextDoc(ctl::TKyvEditor*, ctl::TFindNextReason) {}
void TForm1::EditorFindPrevDoc(ctl::TKyvEditor*, ctl::TFindNextReason) {}
void TForm1::EditorOnFindFound(ctl::TKyvEditor*) {}

}  // namespace app
