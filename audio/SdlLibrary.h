#pragma once
// SDL2, loaded by the sound output when it is first opened: SDL and the
// sound and display libraries it brings along (about thirty) load on the
// output's own thread, beside the making of the main window, and the program
// starts without them.
#include <SDL.h>

struct TSdlLibrary {
    decltype(&::SDL_ClearError) ClearError;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&::SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_LockAudioDevice) LockAudioDevice;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_SetThreadPriority) SetThreadPriority;
    decltype(&::SDL_TLSCleanup) TLSCleanup;
    decltype(&::SDL_UnlockAudioDevice) UnlockAudioDevice;
};

// The library, loaded on the first call (from any thread). Throws
// std::runtime_error with the loader's text when it cannot be loaded.
const TSdlLibrary& Sdl();
