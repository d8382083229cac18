// OLE Automation through COM: an application is found by its ProgID's CLSID, first as the
// running instance registered in the running object table (GetActiveObject), else as a new one
// (CoCreateInstance, local server or in-process); every member is late-bound through
// IDispatch::GetIDsOfNames and Invoke at the time of the call. Texts cross the boundary as code
// page 850 on this side and BSTR (UTF-16) on the other.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <climits>

#include "platform/automation/automation.h"

namespace platform {
namespace {

// An empty text returns without calling the conversion; otherwise the first call measures the
// result and the second fills it.
std::wstring Wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(850, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(850, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The length is in UTF-16 units, so no terminator is needed and embedded nulls are kept.
std::string Narrow(const wchar_t* text, UINT length) {
  if (text == nullptr || length == 0) return std::string();
  const int n = ::WideCharToMultiByte(850, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(850, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

// Owns one VARIANT.
class Variant {
 public:
  // Starts as VT_EMPTY, so clearing a VARIANT that was never filled releases nothing.
  Variant() { ::VariantInit(&v_); }
  ~Variant() { ::VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  // The source is reset to empty, so only one of the two ever clears the contents.
  Variant(Variant&& other) noexcept : v_(other.v_) { ::VariantInit(&other.v_); }
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

// Holds one IDispatch reference and releases it on destruction; copying is deleted so that release
// happens exactly once.
class DispatchObject : public AutomationObject {
 public:
  // Takes over one reference of `dispatch`.
  explicit DispatchObject(IDispatch* dispatch) : dispatch_(dispatch) {}
  ~DispatchObject() override { dispatch_->Release(); }
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  bool Call(std::string_view member, const std::vector<AutomationValue>& arguments,
            AutomationValue* result) override {
    // As the script hosts do: a member called with arguments may be a parameterised property.
    return Invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments, false, result);
  }

  bool Get(std::string_view property, AutomationValue* result) override {
    return Invoke(property, DISPATCH_PROPERTYGET, {}, false, result);
  }

  bool Put(std::string_view property, const AutomationValue& value) override {
    return Invoke(property, DISPATCH_PROPERTYPUT, {value}, true, nullptr);
  }

 private:
  // Looks the name up, converts the arguments, invokes, frees the exception texts and converts the
  // answer; any failed step returns false with *result untouched.
  bool Invoke(std::string_view member, WORD kind, const std::vector<AutomationValue>& arguments,
              bool put, AutomationValue* result) {
    std::wstring name = Wide(member);
    LPOLESTR names[1] = {name.data()};
    DISPID id = 0;
    if (FAILED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
      return false;
    }
    // Invoke takes the arguments last first.
    std::vector<Variant> values(arguments.size());
    // Arguments (a, b) land as values[0] = b and values[1] = a.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (!ToVariant(arguments[i], values[arguments.size() - 1 - i].get())) return false;
    }
    // Bitwise copies: the Variants in `values` keep ownership and clear the strings and objects
    // after the call, as the caller owns rgvarg in IDispatch::Invoke.
    std::vector<VARIANT> raw(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) raw[i] = *values[i].get();
    // A property put must name its value argument DISPID_PROPERTYPUT, or the put is refused.
    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = raw.empty() ? nullptr : raw.data();
    params.cArgs = static_cast<UINT>(raw.size());
    if (put) {
      params.rgdispidNamedArgs = &namedPut;
      params.cNamedArgs = 1;
    }
    Variant answer;
    EXCEPINFO exception{};
    UINT badArgument = 0;
    const HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                                         put ? nullptr : answer.get(), &exception, &badArgument);
    // The caller owns the texts the callee may have filled into EXCEPINFO, so they are freed
    // whether or not the call failed.
    if (exception.bstrSource) ::SysFreeString(exception.bstrSource);
    if (exception.bstrDescription) ::SysFreeString(exception.bstrDescription);
    if (exception.bstrHelpFile) ::SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr)) return false;
    // FromVariant copies what it needs; `answer` is cleared when it goes out of scope.
    if (result) *result = FromVariant(answer.get());
    return true;
  }

  // `out` is an empty VARIANT; false only for a text that could not be allocated or an object this
  // platform did not wrap.
  static bool ToVariant(const AutomationValue& value, VARIANT* out) {
    if (std::holds_alternative<std::monostate>(value)) {
      // A missing optional argument, as the script hosts pass it.
      out->vt = VT_ERROR;
      out->scode = DISP_E_PARAMNOTFOUND;
    } else if (const auto* number = std::get_if<long long>(&value)) {
      // 5 goes as VT_I4; 3000000000, above INT_MAX, goes as VT_I8.
      if (*number >= INT_MIN && *number <= INT_MAX) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(*number);
      } else {
        out->vt = VT_I8;
        out->llVal = *number;
      }
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      const std::wstring wide = Wide(*text);
      out->vt = VT_BSTR;
      out->bstrVal = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      if (out->bstrVal == nullptr) return false;
    } else if (const auto* object = std::get_if<AutomationObjectPtr>(&value)) {
      // An AutomationObject of another implementation has no IDispatch to pass.
      auto* dispatch = dynamic_cast<DispatchObject*>(object->get());
      if (dispatch == nullptr) return false;
      // The reference added here is the one the VARIANT's clear releases, so the wrapped object
      // keeps its own.
      dispatch->dispatch_->AddRef();
      out->vt = VT_DISPATCH;
      out->pdispVal = dispatch->dispatch_;
    }
    return true;
  }

  static AutomationValue FromVariant(VARIANT* v) {
    switch (v->vt) {
      case VT_EMPTY:
      case VT_NULL:
        return std::monostate{};
      case VT_BOOL:
        return static_cast<long long>(v->boolVal);  // VARIANT_TRUE is -1
      case VT_I1: return static_cast<long long>(v->cVal);
      case VT_UI1: return static_cast<long long>(v->bVal);
      case VT_I2: return static_cast<long long>(v->iVal);
      case VT_UI2: return static_cast<long long>(v->uiVal);
      case VT_I4: return static_cast<long long>(v->lVal);
      case VT_UI4: return static_cast<long long>(v->ulVal);
      case VT_INT: return static_cast<long long>(v->intVal);
      case VT_UINT: return static_cast<long long>(v->uintVal);
      case VT_I8: return static_cast<long long>(v->llVal);
      case VT_BSTR: return Narrow(v->bstrVal, ::SysStringLen(v->bstrVal));
      case VT_DISPATCH:
        if (v->pdispVal == nullptr) return std::monostate{};
        // `answer` releases its reference when it is cleared, so the wrapper needs one of its own.
        v->pdispVal->AddRef();
        return AutomationObjectPtr(std::make_shared<DispatchObject>(v->pdispVal));
      case VT_UNKNOWN: {
        IDispatch* dispatch = nullptr;
        if (v->punkVal && SUCCEEDED(v->punkVal->QueryInterface(
                              IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
          // The successful QueryInterface already added the reference the wrapper takes over.
          return AutomationObjectPtr(std::make_shared<DispatchObject>(dispatch));
        }
        return std::monostate{};
      }
      default: {
        // Other kinds (dates, currency, floating point) are handed on as their text.
        Variant text;
        // Converted with the default flags into a temporary text, which is cleared after being
        // narrowed; a kind that cannot be converted becomes nothing.
        if (SUCCEEDED(::VariantChangeType(text.get(), v, 0, VT_BSTR))) {
          return Narrow(text.get()->bstrVal, ::SysStringLen(text.get()->bstrVal));
        }
        return std::monostate{};
      }
    }
  }

  IDispatch* dispatch_;
};

// Consumes the caller's reference to `unknown`: it is released whether or not IDispatch is found.
AutomationObjectPtr Wrap(IUnknown* unknown) {
  if (unknown == nullptr) return nullptr;
  IDispatch* dispatch = nullptr;
  const HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr) || dispatch == nullptr) return nullptr;
  return std::make_shared<DispatchObject>(dispatch);
}

// Owns one COM initialisation of the calling thread, made on first need and undone by Uninitialize
// or destruction.
class ComAutomation : public Automation {
 public:
  ~ComAutomation() override { Uninitialize(); }

  void Initialize() override {
    // Only one initialisation is counted, so a second call would otherwise need a second
    // CoUninitialize.
    if (initialized_) return;
    // S_FALSE: the thread had COM already; it still counts one initialisation to undo.
    const HRESULT hr = ::CoInitialize(nullptr);
    // S_FALSE is a success too, so it is also undone later.
    initialized_ = SUCCEEDED(hr);
  }

  void Uninitialize() override {
    if (!initialized_) return;
    // Cleared before the call so that a later Uninitialize or the destructor does not undo it
    // twice.
    initialized_ = false;
    ::CoUninitialize();
  }

  AutomationObjectPtr GetActiveObject(std::string_view progId) override {
    // COM is brought up here in case Initialize was never called before the first look-up.
    Initialize();
    CLSID clsid;
    if (!ClassOf(progId, &clsid)) return nullptr;
    IUnknown* unknown = nullptr;
    // Attaches only to an instance already registered as running; no new one is started.
    if (FAILED(::GetActiveObject(clsid, nullptr, &unknown))) return nullptr;
    return Wrap(unknown);
  }

  AutomationObjectPtr CreateObject(std::string_view progId) override {
    Initialize();
    CLSID clsid;
    if (!ClassOf(progId, &clsid)) return nullptr;
    IUnknown* unknown = nullptr;
    // Either a separate server process or an in-process server is accepted; COM chooses which one
    // is used.
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                  IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
      return nullptr;
    }
    return Wrap(unknown);
  }

 private:
  // An unknown ProgID fails here, and both look-ups then return null.
  static bool ClassOf(std::string_view progId, CLSID* clsid) {
    const std::wstring wide = Wide(progId);
    return SUCCEEDED(::CLSIDFromProgID(wide.c_str(), clsid));
  }

  bool initialized_ = false;
};

}  // namespace

std::unique_ptr<Automation> MakePlatformAutomation() { return std::make_unique<ComAutomation>(); }

}  // namespace platform
