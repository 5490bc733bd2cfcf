// Builds the messages of failing platform calls.
#include "platform/errors.h"

#include <SDL.h>

namespace quindora::modVBDX {

std::string ErrorMessage(std::string_view function, std::int32_t number, std::string_view description) {
  std::string text = "Error in function ";
  text += function;
  text += "() ";
  text += "\r\n";
  text += "Error Number: ";
  text += std::to_string(number);
  text += "\r\n";
  text += description;
  return text;
}

Fault SdlFault(std::string_view function) { return Fault{ErrorMessage(function, -1, SDL_GetError())}; }

}  // namespace quindora::modVBDX
