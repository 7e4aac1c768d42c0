// Objects the library's application object owns until the library goes
// away: the modeless report forms, which LibExit itself never touches but
// which must not outlive the QApplication the library made. The tear-down
// at the end of LibExit deletes those still alive, newest first.
#pragma once

class QObject;

namespace r20::owned {

// Takes ownership; the object may still delete itself earlier (closing a
// window), which the list notices.
void adopt(QObject *object);

// Deletes every adopted object still alive, newest first, and forgets them.
void releaseAll();

// Adopted objects still alive.
int aliveCount();

} // namespace r20::owned
