// tonvell-launcher: starts the game in the player's data folder.
#include "Launcher.h"

int main(int argc, char** argv)
{
    return launcher::Main(argc, argv);
}
