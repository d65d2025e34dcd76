/*
 * Fills a table of SDL function pointers at run time, so nothing here calls SDL by a linked name.
 * Sdl() runs Load once; Load opens the library with the platform's OpenLibrary and looks up each
 * entry with Symbol. Failures travel back as text, which Sdl() turns into an exception.
 */
#include "SdlLibrary.h"

#include <stdexcept>
#include <string>
#include <type_traits>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The system's own loader: usable on any thread, before Qt has started.
#if defined(_WIN32)
void* OpenLibrary(std::string* error)
{
    HMODULE library = LoadLibraryW(L"SDL2.dll");
    if (!library) *error = "SDL2.dll: error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}
void* Symbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* OpenLibrary(std::string* error)
{
#if defined(__APPLE__)
    const char* name = "libSDL2-2.0.0.dylib";
#else
    const char* name = "libSDL2-2.0.so.0";
#endif
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror clears it, so the one result is kept. The fallback to the name keeps the
        // text non-empty, since Load's caller takes an empty text for success.
        const char* text = dlerror();
        *error = text ? text : name;
    }
    return library;
}
void* Symbol(void* library, const char* name)
{
    return dlsym(library, name);
}
#endif

// Loads SDL2 and finds every function; an empty text when it could. The
// library stays loaded to the end: SDL's threads may outlive any holder.
std::string Load(TSdlLibrary* sdl)
{
    std::string error;
    void* library = OpenLibrary(&error);
    if (!library) return error;
    const auto find = [&](auto& function, const char* name) {
        // The deduced type is a reference, which must be stripped to get the pointer type to cast
        // to.
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(Symbol(library, name));
        // Keeps the first missing name; later lookups still run but leave it unchanged.
        if (!function && error.empty()) error = std::string("SDL2 has no ") + name;
    };
    find(sdl->ClearError, "SDL_ClearError");
    find(sdl->CloseAudioDevice, "SDL_CloseAudioDevice");
    find(sdl->GetAudioDeviceStatus, "SDL_GetAudioDeviceStatus");
    find(sdl->GetError, "SDL_GetError");
    find(sdl->InitSubSystem, "SDL_InitSubSystem");
    find(sdl->LockAudioDevice, "SDL_LockAudioDevice");
    find(sdl->OpenAudioDevice, "SDL_OpenAudioDevice");
    find(sdl->PauseAudioDevice, "SDL_PauseAudioDevice");
    find(sdl->QuitSubSystem, "SDL_QuitSubSystem");
    find(sdl->SetHint, "SDL_SetHint");
    find(sdl->SetThreadPriority, "SDL_SetThreadPriority");
    find(sdl->TLSCleanup, "SDL_TLSCleanup");
    find(sdl->UnlockAudioDevice, "SDL_UnlockAudioDevice");
    return error;
}

}  // namespace

const TSdlLibrary& Sdl()
{
    static TSdlLibrary sdl{};
    // Initialised once even when threads race here. A failed load is remembered: every later call
    // throws the same text without retrying.
    static const std::string error = Load(&sdl);
    if (!error.empty()) throw std::runtime_error(error);
    return sdl;
}
