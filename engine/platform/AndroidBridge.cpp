/*
 * Simulates the Android side of the bridge by looking up classes, fields and methods by string in
 * a table and running C++ handlers in place of Java code. The table, the class handles, the
 * started intents and the pending failure sit in one BridgeState per host, built on first use
 * through S(). A typed call arrives here as a vector of variants, is refused while a failure is
 * pending, then finds its class by the handle's className and runs the handler. A handler reports
 * trouble through its error string, which the caller passes to AndroidBridge::Fail; later calls
 * then yield null until the frame or world changes or ExceptionClear runs.
 */
#include "engine/platform/AndroidBridge.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/ShareSheet.h"
#include "engine/platform/StoreSettings.h"

namespace engine {

namespace {

struct BridgeState {
  std::map<std::string, AndroidClassDef> classes;
  // One shared handle per class name, filled on demand by ReachClass, so that two lookups of the
  // same class compare equal.
  std::map<std::string, std::shared_ptr<AndroidObjectState>> classHandles;
  bool pending = false;
  const World* pendingWorld = nullptr;  // identity only, never dereferenced
  // Together with pendingWorld this dates the failure: it counts as pending only while both still
  // match the current values.
  unsigned long long pendingFrame = 0;
  int failures = 0;
  // Holds handles, not copies of the intents, so a change made to an intent after it was started
  // shows up here too.
  std::vector<AndroidJavaObject> started;
};

BridgeState& S();

void RegisterBuiltIns(BridgeState& s);

// The slot belongs to the current host, so the state follows whichever world is current when the
// bridge is called.
std::unique_ptr<BridgeState>& Holder() { return World::CurrentHost().Get<std::unique_ptr<BridgeState>>(); }

BridgeState& S() {
  auto& h = Holder();
  if (!h) {
    // The slot is filled before the built-ins are registered, so a nested S() would find this
    // state instead of building another.
    h = std::make_unique<BridgeState>();
    RegisterBuiltIns(*h);
  }
  return *h;
}

const World* CurrentWorld() { return World::HasCurrent() ? &World::Current() : nullptr; }
// Without a world the frame reads as 0, so a failure reported then stays pending until a world
// becomes current or it is cleared.
unsigned long long CurrentFrame() { return World::HasCurrent() ? World::Current().frameCount() : 0; }

// Builds the argument part of error messages: a string and an int give "(String, int)", no
// arguments give "()".
std::string ArgTypes(const std::vector<AndroidValue>& args) {
  std::string out = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += AndroidBridge::TypeName(args[i]);
  }
  return out + ")";
}

const std::string* AsString(const AndroidValue& v) { return std::get_if<std::string>(&v); }

// Compares the class name exactly, as the simulation has no inheritance. A null handle or a class
// handle does not match, so callers may use state() freely after a true result.
bool IsInstanceOf(const AndroidValue& v, const char* className) {
  const auto* o = std::get_if<AndroidJavaObject>(&v);
  return o && o->state() && !o->state()->isClass && o->state()->className == className;
}

// ---------------------------------------------------------------- built-in classes

AndroidClassDef IntentClass() {
  AndroidClassDef c;
  c.name = AndroidBridge::kIntentClass;
  c.staticFields = {{"ACTION_SEND", std::string(AndroidBridge::kActionSend)},
                    {"ACTION_VIEW", std::string(AndroidBridge::kActionView)},
                    {"EXTRA_TEXT", std::string(AndroidBridge::kExtraText)},
                    {"EXTRA_SUBJECT", std::string(AndroidBridge::kExtraSubject)}};
  // Accepts no arguments, which leaves the intent without an action, or a single string, which
  // becomes the action.
  c.constructor = [](AndroidObjectState& made, const std::vector<AndroidValue>& args, std::string& error) {
    if (args.empty()) return true;
    if (args.size() == 1 && AsString(args[0])) {
      made.data["action"] = args[0];
      return true;
    }
    error = "no constructor android.content.Intent" + ArgTypes(args);
    return false;
  };
  // The setters return the intent itself, as Android's do.
  auto setter = [](const char* key, const char* method) {
    // The handlers outlive this function and capture key and method as bare pointers, so both must
    // be string literals.
    return [key, method](const AndroidJavaObject& self, const std::vector<AndroidValue>& args,
                         std::string& error) -> AndroidValue {
      if (args.size() != 1 || !(AsString(args[0]) || std::holds_alternative<std::monostate>(args[0]))) {
        error = std::string("no method ") + method + ArgTypes(args) + " in class android.content.Intent";
        return {};
      }
      self.state()->data[key] = args[0];
      // Returning self hands back the same shared state, so chained calls go on changing this one
      // intent.
      return self;
    };
  };
  auto getter = [](const char* key) {
    return [key](const AndroidJavaObject& self, const std::vector<AndroidValue>& args,
                 std::string& error) -> AndroidValue {
      if (!args.empty()) {
        error = "no such getter overload";
        return {};
      }
      auto it = self.state()->data.find(key);
      // A key that was never set reads as null, the same result as one set to null.
      return it == self.state()->data.end() ? AndroidValue() : it->second;
    };
  };
  c.methods["setAction"] = setter("action", "setAction");
  c.methods["setType"] = setter("type", "setType");
  c.methods["getAction"] = getter("action");
  c.methods["getType"] = getter("type");
  c.methods["putExtra"] = [](const AndroidJavaObject& self, const std::vector<AndroidValue>& args,
                             std::string& error) -> AndroidValue {
    if (args.size() != 2 || !AsString(args[0]) || std::holds_alternative<AndroidJavaObject>(args[1])) {
      error = "no method putExtra" + ArgTypes(args) + " in class android.content.Intent";
      return {};
    }
    // The "extra:" prefix keeps extras apart from the intent's own entries in the shared map:
    // putExtra("type", "x") is stored under "extra:type" and leaves the value read by getType
    // alone.
    self.state()->data["extra:" + *AsString(args[0])] = args[1];
    return self;
  };
  c.methods["getStringExtra"] = [](const AndroidJavaObject& self, const std::vector<AndroidValue>& args,
                                   std::string& error) -> AndroidValue {
    if (args.size() != 1 || !AsString(args[0])) {
      error = "no method getStringExtra" + ArgTypes(args) + " in class android.content.Intent";
      return {};
    }
    auto it = self.state()->data.find("extra:" + *AsString(args[0]));
    // An extra of another type reads as null and is no failure: after putExtra("n", 5),
    // getStringExtra("n") gives null.
    if (it == self.state()->data.end() || !AsString(it->second)) return {};
    return it->second;
  };
  return c;
}

// Describes an intent for the failure message, leaving out parts that are missing or not strings.
// With only the view action set it gives "Intent { act=android.intent.action.VIEW }". The handle
// must not be null; startActivity checks that first.
std::string IntentText(const AndroidJavaObject& intent) {
  auto field = [&](const char* key) {
    auto it = intent.state()->data.find(key);
    return it != intent.state()->data.end() && AsString(it->second) ? *AsString(it->second) : std::string();
  };
  std::string out = "Intent {";
  if (auto a = field("action"); !a.empty()) out += " act=" + a;
  if (auto t = field("type"); !t.empty()) out += " typ=" + t;
  return out + " }";
}

AndroidClassDef ActivityClass() {
  AndroidClassDef c;
  c.name = AndroidBridge::kActivityClass;
  c.methods["startActivity"] = [](const AndroidJavaObject&, const std::vector<AndroidValue>& args,
                                  std::string& error) -> AndroidValue {
    if (args.size() != 1 || !IsInstanceOf(args[0], AndroidBridge::kIntentClass)) {
      error = "no method startActivity" + ArgTypes(args) + " in class android.app.Activity";
      return {};
    }
    const auto& intent = std::get<AndroidJavaObject>(args[0]);
    const auto& data = intent.state()->data;
    auto action = data.find("action");
    auto type = data.find("type");
    const bool send = action != data.end() && AsString(action->second) &&
                      *AsString(action->second) == AndroidBridge::kActionSend;
    const bool plainText =
        type != data.end() && AsString(type->second) && *AsString(type->second) == "text/plain";
    // Both conditions must hold, and the type must match exactly. A view intent, or a send intent
    // of type "text/html", ends in the ActivityNotFoundException failure and is neither recorded
    // nor shared.
    if (!send || !plainText) {
      error = "android.content.ActivityNotFoundException: No Activity found to handle " + IntentText(intent);
      return {};
    }
    S().started.push_back(intent);
    // A missing or non-string text extra reaches the share sheet as an empty string.
    ShareSheet::Share(AndroidBridge::StringExtra(intent, AndroidBridge::kExtraText));
    return {};
  };
  c.methods["getPackageName"] = [](const AndroidJavaObject&, const std::vector<AndroidValue>& args,
                                   std::string& error) -> AndroidValue {
    if (!args.empty()) {
      error = "no method getPackageName" + ArgTypes(args) + " in class android.app.Activity";
      return {};
    }
    // Read at call time, so the result follows the store settings in force at that moment.
    return StoreSettings::current().packageName;
  };
  return c;
}

AndroidClassDef PlayerClass() {
  AndroidClassDef c;
  c.name = AndroidBridge::kPlayerClass;
  auto activity = std::make_shared<AndroidObjectState>();
  activity->className = AndroidBridge::kActivityClass;
  // The constructor that takes a state is protected, so this local subclass opens it up. Only the
  // base part is stored in the field below, and copies of that handle share one activity state.
  struct Access : AndroidJavaObject {
    explicit Access(std::shared_ptr<AndroidObjectState> s) : AndroidJavaObject(std::move(s)) {}
  };
  c.staticFields["currentActivity"] = AndroidJavaObject(Access(activity));
  return c;
}

void RegisterBuiltIns(BridgeState& s) {
  // The elements of a braced list are const, so def is a copy that may then be moved into the
  // table.
  for (AndroidClassDef def : {IntentClass(), ActivityClass(), PlayerClass()})
    s.classes[def.name] = std::move(def);
}

// The pointer leads into the current host's table. Adding other classes leaves it valid, but
// replacing this class changes what it points to, and ResetForTests ends its life.
const AndroidClassDef* FindClass(const std::string& name) {
  auto& classes = S().classes;
  auto it = classes.find(name);
  return it == classes.end() ? nullptr : &it->second;
}

}  // namespace

// ---------------------------------------------------------------- bridge state

void AndroidBridge::RegisterClass(AndroidClassDef def) {
  BridgeState& s = S();
  // Dropping the cached handle makes the next lookup create a new one. Handles already given out
  // keep working, since calls resolve by class name and so reach the new definition, but they no
  // longer compare equal to the new handle.
  s.classHandles.erase(def.name);
  std::string name = def.name;
  s.classes[name] = std::move(def);
}

bool AndroidBridge::HasClass(const std::string& name) { return FindClass(name) != nullptr; }

void AndroidBridge::Fail(const std::string& message) {
  // The first failure wins: while one is pending, others are neither logged nor counted. The check
  // also drops a stale failure from an earlier frame, so a new one is reported.
  if (ExceptionOccurred()) return;
  BridgeState& s = S();
  s.pending = true;
  s.pendingWorld = CurrentWorld();
  s.pendingFrame = CurrentFrame();
  ++s.failures;
  LogError("Android bridge failure: " + message);
}

// Expires the failure lazily, as no frame hook resets it. A failure in frame 7 blocks calls during
// frame 7, and the first check in frame 8 clears it.
bool AndroidBridge::ExceptionOccurred() {
  BridgeState& s = S();
  if (!s.pending) return false;
  // The failure ends the frame's call chain; the next frame starts afresh.
  if (s.pendingWorld != CurrentWorld() || s.pendingFrame != CurrentFrame()) s.pending = false;
  return s.pending;
}

// Lowers only the flag; the failure stays in failureCount().
void AndroidBridge::ExceptionClear() { S().pending = false; }
int AndroidBridge::failureCount() { return S().failures; }
// The reference points into the bridge state and must not be kept across ResetForTests.
const std::vector<AndroidJavaObject>& AndroidBridge::startedActivities() { return S().started; }

void AndroidBridge::ResetForTests() {
  Holder().reset();
  S();
}

std::string AndroidBridge::TypeName(const AndroidValue& v) {
  // The cases follow the order of the alternatives in AndroidJavaObject::Value, with the object
  // last. Reordering or extending the variant means changing this switch, or std::get in the
  // default case throws.
  switch (v.index()) {
    case 0:
      return "null";
    case 1:
      return "boolean";
    case 2:
      return "int";
    case 3:
      return "float";
    case 4:
      return "String";
    default: {
      const auto& o = std::get<AndroidJavaObject>(v);
      return o.isNull() ? "null" : o.className();
    }
  }
}

// Reads the data directly instead of going through CallValue, so it works while a failure is
// pending and never raises one.
std::string AndroidBridge::StringExtra(const AndroidJavaObject& intent, const std::string& key) {
  if (!intent.state()) return {};
  auto& data = intent.state()->data;
  auto it = data.find("extra:" + key);
  return it != data.end() && AsString(it->second) ? *AsString(it->second) : std::string();
}

// ---------------------------------------------------------------- objects

std::string AndroidJavaObject::className() const { return state_ ? state_->className : std::string(); }

std::shared_ptr<AndroidObjectState> AndroidJavaObject::ReachClass(const std::string& className) {
  if (AndroidBridge::ExceptionOccurred()) return nullptr;
  BridgeState& s = S();
  if (!FindClass(className)) {
    AndroidBridge::Fail("java.lang.ClassNotFoundException: " + className);
    return nullptr;
  }
  auto& handle = s.classHandles[className];
  if (!handle) {
    handle = std::make_shared<AndroidObjectState>();
    handle->className = className;
    handle->isClass = true;
  }
  return handle;
}

std::shared_ptr<AndroidObjectState> AndroidJavaObject::Construct(const std::string& className,
                                                                 const std::vector<AndroidValue>& args) {
  if (AndroidBridge::ExceptionOccurred()) return nullptr;
  const AndroidClassDef* def = FindClass(className);
  if (!def) {
    AndroidBridge::Fail("java.lang.ClassNotFoundException: " + className);
    return nullptr;
  }
  if (!def->constructor) {
    AndroidBridge::Fail("no public constructor " + className + ArgTypes(args));
    return nullptr;
  }
  auto made = std::make_shared<AndroidObjectState>();
  made->className = className;
  std::string error;
  // A constructor may refuse without a message, in which case a general one is built from the
  // argument types. The half-filled object is dropped.
  if (!def->constructor(*made, args, error)) {
    AndroidBridge::Fail(error.empty() ? "no constructor " + className + ArgTypes(args) : error);
    return nullptr;
  }
  return made;
}

AndroidValue AndroidJavaObject::CallValue(const std::string& method,
                                          const std::vector<AndroidValue>& args) const {
  if (AndroidBridge::ExceptionOccurred()) return {};
  if (!state_) {
    AndroidBridge::Fail("java.lang.NullPointerException: " + method + " called on a null object");
    return {};
  }
  const AndroidClassDef* def = FindClass(state_->className);
  const AndroidClassDef::Method* m = nullptr;
  // A class handle has no instance methods, so calling one through it ends in NoSuchMethodError
  // even if the class defines that method.
  if (def && !state_->isClass) {
    auto it = def->methods.find(method);
    if (it != def->methods.end()) m = &it->second;
  }
  if (!m) {
    AndroidBridge::Fail("java.lang.NoSuchMethodError: no method " + method + ArgTypes(args) + " in class " +
                        state_->className);
    return {};
  }
  std::string error;
  AndroidValue result = (*m)(*this, args, error);
  // A non-empty error decides the outcome, and whatever the handler returned with it is discarded.
  if (!error.empty()) {
    AndroidBridge::Fail(error);
    return {};
  }
  return result;
}

AndroidValue AndroidJavaObject::CallStaticValue(const std::string& method,
                                                const std::vector<AndroidValue>& args) const {
  if (AndroidBridge::ExceptionOccurred()) return {};
  if (!state_) {
    AndroidBridge::Fail("java.lang.NullPointerException: static " + method + " called on a null class");
    return {};
  }
  const AndroidClassDef* def = FindClass(state_->className);
  const AndroidClassDef::Method* m = nullptr;
  if (def) {
    auto it = def->staticMethods.find(method);
    if (it != def->staticMethods.end()) m = &it->second;
  }
  if (!m) {
    AndroidBridge::Fail("java.lang.NoSuchMethodError: no static method " + method + ArgTypes(args) +
                        " in class " + state_->className);
    return {};
  }
  std::string error;
  // The handler receives the shared class handle as self, even when the static call was made
  // through an instance.
  AndroidValue result = (*m)(AndroidJavaObject(ReachClass(state_->className)), args, error);
  if (!error.empty()) {
    AndroidBridge::Fail(error);
    return {};
  }
  return result;
}

AndroidValue AndroidJavaObject::GetStaticValue(const std::string& field) const {
  if (AndroidBridge::ExceptionOccurred()) return {};
  if (!state_) {
    AndroidBridge::Fail("java.lang.NullPointerException: static field " + field + " read from a null class");
    return {};
  }
  const AndroidClassDef* def = FindClass(state_->className);
  if (def) {
    auto it = def->staticFields.find(field);
    // A field that exists but holds null is returned as it is; only an unknown name is a failure.
    if (it != def->staticFields.end()) return it->second;
  }
  AndroidBridge::Fail("java.lang.NoSuchFieldError: no static field " + field + " in class " +
                      state_->className);
  return {};
}

void AndroidJavaObject::ResultTypeFailure(const AndroidValue& v, const char* wanted,
                                          const std::string& what) {
  // Asking for an int from getPackageName reports "getPackageName gave String, not int". When the
  // call itself failed, that failure is still pending and Fail ignores this one.
  AndroidBridge::Fail(what + " gave " + AndroidBridge::TypeName(v) + ", not " + wanted);
}

}  // namespace engine
