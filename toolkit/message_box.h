#pragma once
// The toolkit's screen elements: the framed window with its shadow and the modal message box.
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// Draws a window with a double-line frame, a shadow and, with the fifth argument, a title.
void FENSTER(int top, int left, int bottom, int right);
void FENSTER(int top, int left, int bottom, int right, std::string_view title);

// The modal message box: the OK box, or with a second argument the JA/NEIN box (its content is
// not used). True for Enter, J, j or a click on OK or JA; false for Esc, N, n or NEIN.
bool MALERT(std::string_view text);
bool MALERT(std::string_view text, const std::vector<std::string>& options);

// 0, 0, the mouse row, the mouse column.
std::vector<int> MSTATE();

// Return their argument unchanged.
template <typename T>
T DECTOOCTAL(T x) { return x; }
template <typename T>
T OCTALTODEC(T x) { return x; }

}  // namespace kvt
