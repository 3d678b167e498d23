#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

struct AndroidObjectState;

// A handle to an object on the Android side of the bridge; default-made, it is Java's null.
// On this machine the Android side is a small simulation holding the classes the game
// reaches (see AndroidBridge); a device binding would replace it behind the same calls.
//
// Failures (an unknown class, field or method, wrong arguments, a call on null) are not
// thrown: the bridge writes one error line to the host's log and the failure stays pending
// for the rest of the frame, so every later bridge call of that frame does nothing and
// returns null, like code after a Java exception that was never reached.
class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  // new className(args...); null after a failure.
  template <class... A>
  explicit AndroidJavaObject(const std::string& className, const A&... args);

  bool isNull() const { return state_ == nullptr; }
  // The object's class (for a class handle: the class it names).
  std::string className() const;
  bool operator==(const AndroidJavaObject& o) const { return state_ == o.state_; }

  // Instance method; R is void, bool, int32_t, float, std::string or AndroidJavaObject.
  template <class R = void, class... A>
  R Call(const std::string& method, const A&... args) const;
  // Static method or field of the object's class.
  template <class R = void, class... A>
  R CallStatic(const std::string& method, const A&... args) const;
  template <class R>
  R GetStatic(const std::string& field) const;

  // The untyped forms the templates use.
  using Value = std::variant<std::monostate, bool, int32_t, float, std::string, AndroidJavaObject>;
  Value CallValue(const std::string& method, const std::vector<Value>& args) const;
  Value CallStaticValue(const std::string& method, const std::vector<Value>& args) const;
  Value GetStaticValue(const std::string& field) const;

  // The simulation's side of an object (class handles have none of their own).
  AndroidObjectState* state() const { return state_.get(); }

 protected:
  static std::shared_ptr<AndroidObjectState> Construct(const std::string& className,
                                                       const std::vector<Value>& args);
  static std::shared_ptr<AndroidObjectState> ReachClass(const std::string& className);
  explicit AndroidJavaObject(std::shared_ptr<AndroidObjectState> state) : state_(std::move(state)) {}

 private:
  friend class AndroidBridge;
  template <class T>
  static Value ToValue(const T& v);
  template <class R>
  static R FromValue(const Value& v, const std::string& what);
  static void ResultTypeFailure(const Value& v, const char* wanted, const std::string& what);

  std::shared_ptr<AndroidObjectState> state_;
};

using AndroidValue = AndroidJavaObject::Value;

// A handle to a class reached by name (its static fields and methods); null if unknown.
class AndroidJavaClass : public AndroidJavaObject {
 public:
  explicit AndroidJavaClass(const std::string& className) : AndroidJavaObject(ReachClass(className)) {}
};

// What the simulation keeps per object: its class and its own data.
struct AndroidObjectState {
  std::string className;
  bool isClass = false;  // a class handle, not an instance
  std::map<std::string, AndroidValue> data;
};

// A class of the simulated Android side.
struct AndroidClassDef {
  // A handler returns the result (std::monostate for void or null) or sets `error`.
  using Method = std::function<AndroidValue(const AndroidJavaObject& self,
                                            const std::vector<AndroidValue>& args, std::string& error)>;
  std::string name;
  std::map<std::string, AndroidValue> staticFields;
  std::map<std::string, Method> methods;        // instance methods
  std::map<std::string, Method> staticMethods;  // `self` is the class handle
  // Fills a new instance; empty: the class cannot be made from the bridge.
  std::function<bool(AndroidObjectState& made, const std::vector<AndroidValue>& args, std::string& error)>
      constructor;
};

// The bridge's class table and failure state. Built in: "android.content.Intent" (the
// action, type and extra calls of a send intent, its ACTION_SEND, ACTION_VIEW, EXTRA_TEXT
// and EXTRA_SUBJECT with their Android values), "android.app.Activity" (startActivity;
// a send intent of type "text/plain" goes to the share sheet, see ShareSheet) and the host
// player class kPlayerClass with its static field "currentActivity".
class AndroidBridge {
 public:
  static constexpr const char* kPlayerClass = "org.glimbo.engine.GlimboPlayer";
  static constexpr const char* kIntentClass = "android.content.Intent";
  static constexpr const char* kActivityClass = "android.app.Activity";
  static constexpr const char* kActionSend = "android.intent.action.SEND";
  static constexpr const char* kActionView = "android.intent.action.VIEW";
  static constexpr const char* kExtraText = "android.intent.extra.TEXT";
  static constexpr const char* kExtraSubject = "android.intent.extra.SUBJECT";

  // Adds a class, or replaces the one of the same name.
  static void RegisterClass(AndroidClassDef def);
  static bool HasClass(const std::string& name);

  // Reports a failure: one error line, then pending for the rest of the frame.
  static void Fail(const std::string& message);
  // Whether a failure is pending now; clearing it lets the next call go through.
  static bool ExceptionOccurred();
  static void ExceptionClear();
  static int failureCount();  // failures reported since the last reset

  // Intents the activity was asked to start, in order (scripts and tests read them).
  static const std::vector<AndroidJavaObject>& startedActivities();

  // The built-in classes only, a fresh activity, nothing pending.
  static void ResetForTests();

  // Text form of a value's Java type, for messages ("String", "int", "null", a class name).
  static std::string TypeName(const AndroidValue& v);
  // A string extra of an intent made through the bridge, or empty.
  static std::string StringExtra(const AndroidJavaObject& intent, const std::string& key);
};

// ---------------------------------------------------------------- templates

template <class T>
AndroidValue AndroidJavaObject::ToValue(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return AndroidValue(v);
  else if constexpr (std::is_base_of_v<AndroidJavaObject, T>)
    return AndroidValue(static_cast<const AndroidJavaObject&>(v));
  else if constexpr (std::is_convertible_v<T, std::string>)
    return AndroidValue(std::string(v));
  else if constexpr (std::is_floating_point_v<T>)
    return AndroidValue(static_cast<float>(v));
  else if constexpr (std::is_integral_v<T>)
    return AndroidValue(static_cast<int32_t>(v));
  else
    static_assert(sizeof(T) == 0, "this type cannot cross the Android bridge");
}

template <class R>
R AndroidJavaObject::FromValue(const AndroidValue& v, const std::string& what) {
  if constexpr (std::is_void_v<R>) {
    (void)v;
    (void)what;
  } else if constexpr (std::is_same_v<R, AndroidJavaObject>) {
    if (auto* o = std::get_if<AndroidJavaObject>(&v)) return *o;
    if (!std::holds_alternative<std::monostate>(v)) ResultTypeFailure(v, "an object", what);
    return AndroidJavaObject();
  } else if constexpr (std::is_same_v<R, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (!std::holds_alternative<std::monostate>(v)) ResultTypeFailure(v, "String", what);
    return std::string();
  } else {
    static_assert(std::is_same_v<R, bool> || std::is_same_v<R, int32_t> || std::is_same_v<R, float>,
                  "results are void, bool, int32_t, float, std::string or AndroidJavaObject");
    if (auto* x = std::get_if<R>(&v)) return *x;
    // After a failure the value is null and the failure already reported; Fail ignores it.
    ResultTypeFailure(v,
                      std::is_same_v<R, bool>    ? "boolean"
                      : std::is_same_v<R, float> ? "float"
                                                 : "int",
                      what);
    return R{};
  }
}

template <class... A>
AndroidJavaObject::AndroidJavaObject(const std::string& className, const A&... args)
    : state_(Construct(className, std::vector<AndroidValue>{ToValue(args)...})) {}

template <class R, class... A>
R AndroidJavaObject::Call(const std::string& method, const A&... args) const {
  return FromValue<R>(CallValue(method, std::vector<AndroidValue>{ToValue(args)...}), method);
}

template <class R, class... A>
R AndroidJavaObject::CallStatic(const std::string& method, const A&... args) const {
  return FromValue<R>(CallStaticValue(method, std::vector<AndroidValue>{ToValue(args)...}), method);
}

template <class R>
R AndroidJavaObject::GetStatic(const std::string& field) const {
  return FromValue<R>(GetStaticValue(field), field);
}

}  // namespace engine
