// The main() of a program built on the application object; linked as an
// object so that it is always the program's entry, and kept out of the
// library so that test programs keep their own.
#include "platform/mfc/App.h"

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
