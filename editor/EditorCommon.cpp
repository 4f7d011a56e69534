/*
 * Gives the editor's dialogs their common ground: a WAV listing, modal running, and conversions
 * between control texts, trackbar positions and floats. A listing fills WavList and ties the list
 * items to its entries by item data; SelectedWavPath and FindWavEntry then translate between an
 * item, an entry and a path. WavList and WavListCount are globals, so a new listing overwrites the
 * previous one, and a path to be kept has to be copied out, as CopyField does.
 */
#include "editor/EditorCommon.h"

#include "editor/Picking.h"
#include "game/Camera.h"
#include "game/DesignFiles.h"
#include "game/PlayerMotion.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/system/Paths.h"
#include "platform/window/Window.h"
#include "resources/EditorDialogs.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <string>
#include <system_error>
#include <vector>

char WavList[kWavListEntries][kWavListChars] = {};
int WavListCount = 0;
int EditedRecordIndex = -1;

namespace {

namespace dialog = platform::dialog;

// The name must be longer than the extension, so ".wav" alone is refused while "a.WAV" passes.
// Lowering the name's characters is enough, since kExtension is lowercase already.
bool EndsInWav(const std::string& name) {
    constexpr char kExtension[] = ".wav";
    constexpr std::size_t kLength = sizeof(kExtension) - 1;
    if (name.size() <= kLength) {
        return false;
    }
    return std::equal(name.end() - kLength, name.end(), kExtension, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The names of the folder's regular WAV files, sorted.
std::vector<std::string> ListFolder(const char* folder) {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path path = platform::system::ResolveFileName(folder);
    // The error_code forms of the iterator report failure without throwing: a folder that cannot
    // be opened gives an empty list, and a failure midway ends the walk with the names found so
    // far.
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(typeError) && EndsInWav(name)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

locale_t CLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

void ListWavFiles(dialog::DialogHandle dialogHandle, std::initializer_list<int> lists) {
    int count = 0;
    for (const std::string& name : ListFolder(WavFolder)) {
        if (count == kWavListEntries) {
            break;
        }
        const std::string path = std::string(WavFolder) + name;
        // The terminating null needs a place too, so 255 characters is the longest path taken.
        // Skipping leaves count alone, which keeps the entries and the item data without gaps.
        if (path.size() >= static_cast<std::size_t>(kWavListChars)) {
            continue;
        }
        std::memcpy(WavList[count], path.c_str(), path.size() + 1);
        for (int list : lists) {
            const int item = dialog::AddComboItem(dialogHandle, list, path + "  ");
            dialog::SetComboItemData(dialogHandle, list, item, count);
        }
        ++count;
    }
    // Holds the last index, not the number of entries: three files give 2 and none gives -1. Loops
    // and range checks therefore include WavListCount itself.
    WavListCount = count - 1;
}

const char* SelectedWavPath(dialog::DialogHandle dialogHandle, int list) {
    const int item = dialog::GetComboSelection(dialogHandle, list);
    if (item < 0) {
        return nullptr;
    }
    const long entry = dialog::GetComboItemData(dialogHandle, list, item);
    if (entry < 0 || entry > WavListCount) {
        return nullptr;
    }
    return WavList[entry];
}

int FindWavEntry(const char* path) {
    if (path == nullptr) {
        return -1;
    }
    for (int entry = 0; entry <= WavListCount; ++entry) {
        if (std::strcmp(WavList[entry], path) == 0) {
            return entry;
        }
    }
    return -1;
}

int RunEditorDialog(int resourceId, dialog::DialogProc procedure) {
    const dialog::DialogTemplate* found = resources::FindDialogTemplate(resourceId);
    if (found == nullptr) {
        return -1;
    }
    dialog::SetAppWindow(Platform.window);
    return dialog::RunModalDialog(*found, procedure);
}

void ShowEditorMessage(const char* text) {
    platform::window::MessageBox(text, "", platform::window::kBoxOk);
}

std::string FormatTenths(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.1f %s", static_cast<double>(value), " ");
    return text;
}

std::string FormatPosition(int position) {
    return std::to_string(position) + " ";
}

constexpr double kStepAllowance = 0.001; // trackbar steps

int ValueToPosition(float value) {
    // Cut towards zero as the dialogs always did (0.456 shows 45), but a thousandth of a step
    // above the cut: a stored position x 0.01 is a float a hair below its step (0.53 x 100 is
    // 52.99999), and a plain cut would reopen it one step lower each time.
    const double steps = std::trunc(static_cast<double>(value) * 100.0 +
                                    (value < 0.0f ? -kStepAllowance : kStepAllowance));
    // A value read from a file may be anything; the trackbar holds 0 to 100 in any case.
    if (std::isnan(steps)) {
        return 0;
    }
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined; 1e20 and infinity both become 1000 here.
    return static_cast<int>(std::clamp(steps, -1000.0, 1000.0));
}

// The label is taken from the trackbar after the move, so a position outside its range is shown as
// the trackbar holds it, not as it was asked for.
void SetSliderAndLabel(dialog::DialogHandle dialogHandle, int slider, int label, int position) {
    dialog::SetTrackbarPos(dialogHandle, slider, position);
    dialog::SetDlgItemText(dialogHandle, label,
                           FormatPosition(dialog::GetTrackbarPos(dialogHandle, slider)));
}

float PositionToValue(int position) {
    return static_cast<float>(position * 0.01);
}

float ReadDecimal(dialog::DialogHandle dialogHandle, int control, int maxChars) {
    std::vector<char> text(static_cast<std::size_t>(maxChars) + 1);
    dialog::GetDlgItemText(dialogHandle, control, text.data(), maxChars + 1);
    // The C locale keeps the point as decimal sign whatever locale the process has set; "2.5 "
    // reads as 2.5, the blank ending the number.
    return static_cast<float>(strtod_l(text.data(), nullptr, CLocale()));
}

void ReadText(dialog::DialogHandle dialogHandle, int control, int maxChars, char* field,
              int fieldChars) {
    std::vector<char> text(static_cast<std::size_t>(maxChars) + 1);
    dialog::GetDlgItemText(dialogHandle, control, text.data(), maxChars + 1);
    CopyField(field, fieldChars, text.data());
}

void CopyField(char* field, int fieldChars, const char* text) {
    if (fieldChars <= 0) {
        return;
    }
    // snprintf ends the text with a null even when it cuts: a field of 32 keeps 31 characters. The
    // check above keeps a negative size from turning into a huge unsigned one.
    std::snprintf(field, static_cast<std::size_t>(fieldChars), "%s", text);
}
