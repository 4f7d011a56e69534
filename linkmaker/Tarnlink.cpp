// The link maker Tarnlink: puts the launcher and the uninstaller on the desktop and in the
// programs menu, starts the launcher and ends. It shows nothing.

#include "linkmaker/Form1.h"

int main() {
    Form_Load();
    return 0;
}
