// The local-network module: announcing and browsing for tables through the Avahi daemon's client library,
// on a thread of Avahi's own so that neither the options window's loop nor the game's frames ever wait.
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <net/if.h>

#include <atomic>
#include <mutex>
#include <string>
#include <tuple>

#include "i18n/i18n.h"
#include "net/lan_discovery.h"

namespace quindora {
namespace {

const std::string kServiceType(kLanServiceType);

// The Avahi thread and the client connection that every announcer and browser starts with. Avahi calls
// back on its own thread with its lock held; calls from any other thread take that lock first.
class AvahiSession {
 public:
  AvahiSession(const AvahiSession&) = delete;
  AvahiSession& operator=(const AvahiSession&) = delete;

 protected:
  AvahiSession() = default;
  ~AvahiSession() { Close(); }

  // Connects to the daemon; false with `notice` set when there is none (no D-Bus system bus, no daemon).
  bool Open(AvahiClientCallback callback, void* owner, std::string& notice) {
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) {
      notice = _("cannot start Avahi's thread");
      return false;
    }
    int error = 0;
    // Without AVAHI_CLIENT_NO_FAIL a missing daemon is an error at once, not a wait.
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), static_cast<AvahiClientFlags>(0), callback,
                               owner, &error);
    if (client_ == nullptr) {
      // Avahi's own text for a missing daemon, "Daemon not running", would only say it twice.
      notice = error == AVAHI_ERR_NO_DAEMON ? std::string(_("Avahi is not running"))
                                            : Printf(_("cannot reach Avahi: %s"), avahi_strerror(error));
      return false;
    }
    if (avahi_threaded_poll_start(poll_) < 0) {
      notice = _("cannot start Avahi's thread");
      return false;
    }
    started_ = true;
    return true;
  }

  // Stops the thread first, so that no callback runs while the objects go.
  void Close() {
    if (poll_ != nullptr && started_) avahi_threaded_poll_stop(poll_);
    started_ = false;
    if (client_ != nullptr) avahi_client_free(client_);  // frees its entry groups, browsers and resolvers
    client_ = nullptr;
    if (poll_ != nullptr) avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
  }

  // Held while another thread touches Avahi's objects.
  class Lock {
   public:
    explicit Lock(AvahiThreadedPoll* poll) : poll_(poll) { avahi_threaded_poll_lock(poll_); }
    ~Lock() { avahi_threaded_poll_unlock(poll_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    AvahiThreadedPoll* poll_;
  };

  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  bool started_ = false;
};

class AvahiAnnouncer final : public LanAnnouncer, AvahiSession {
 public:
  explicit AvahiAnnouncer(const LanAnnouncement& announcement)
      : name_(LanServiceName(announcement.PlayerName)),
        port_(announcement.Port),
        protocol_(announcement.ProtocolVersion),
        freeSeats_(announcement.FreeSeats) {}

  ~AvahiAnnouncer() override { Close(); }

  bool Start(std::string& notice) { return Open(&AvahiAnnouncer::OnClient, this, notice); }

  void SetFreeSeats(int freeSeats) override {
    const Lock lock(poll_);
    if (freeSeats == freeSeats_) return;
    freeSeats_ = freeSeats;
    if (group_ == nullptr || avahi_entry_group_is_empty(group_)) return;
    AvahiStringList* txt = Txt();
    avahi_entry_group_update_service_txt_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                static_cast<AvahiPublishFlags>(0), Name().c_str(),
                                                kServiceType.c_str(), nullptr, txt);
    avahi_string_list_free(txt);
  }

  bool Announced() const override { return announced_; }

  std::string AnnouncedName() const override { return Name(); }

 private:
  std::string Name() const {
    const std::lock_guard lock(nameMutex_);
    return name_;
  }

  AvahiStringList* Txt() const {
    const std::string protocol = std::string(kLanTxtProtocol) + "=" + std::to_string(protocol_);
    const std::string free = std::string(kLanTxtFreeSeats) + "=" + std::to_string(freeSeats_);
    return avahi_string_list_new(protocol.c_str(), free.c_str(), nullptr);
  }

  // Another table on the network has the name: take Avahi's next one ("... #2").
  void Rename() {
    const std::lock_guard lock(nameMutex_);
    char* other = avahi_alternative_service_name(name_.c_str());
    name_ = other;
    avahi_free(other);
  }

  // Runs on Avahi's thread (or inside avahi_client_new, before the thread starts).
  void Register(AvahiClient* client) {
    if (group_ == nullptr) group_ = avahi_entry_group_new(client, &AvahiAnnouncer::OnGroup, this);
    if (group_ == nullptr || !avahi_entry_group_is_empty(group_)) return;
    // A bounded number of renames: a network full of tables of the same name ends the announcing.
    for (int attempt = 0; attempt < 20; ++attempt) {
      AvahiStringList* txt = Txt();
      const int added = avahi_entry_group_add_service_strlst(
          group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0), Name().c_str(),
          kServiceType.c_str(), nullptr, nullptr, static_cast<std::uint16_t>(port_), txt);
      avahi_string_list_free(txt);
      if (added == AVAHI_ERR_COLLISION) {
        Rename();
        continue;
      }
      if (added == AVAHI_OK) avahi_entry_group_commit(group_);
      return;
    }
  }

  static void OnClient(AvahiClient* client, AvahiClientState state, void* self) {
    auto* announcer = static_cast<AvahiAnnouncer*>(self);
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        announcer->Register(client);
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        // The daemon's own host name changes: the service is registered again once it is settled.
        announcer->announced_ = false;
        if (announcer->group_ != nullptr) avahi_entry_group_reset(announcer->group_);
        break;
      case AVAHI_CLIENT_FAILURE:
        announcer->announced_ = false;
        break;
      case AVAHI_CLIENT_CONNECTING:
        break;
    }
  }

  static void OnGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
    auto* announcer = static_cast<AvahiAnnouncer*>(self);
    announcer->group_ = group;  // may run inside avahi_entry_group_new, before it returned
    switch (state) {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
        announcer->announced_ = true;
        break;
      case AVAHI_ENTRY_GROUP_COLLISION:
        announcer->announced_ = false;
        announcer->Rename();
        avahi_entry_group_reset(group);
        announcer->Register(avahi_entry_group_get_client(group));
        break;
      case AVAHI_ENTRY_GROUP_FAILURE:
        announcer->announced_ = false;
        break;
      case AVAHI_ENTRY_GROUP_UNCOMMITED:
      case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
  }

  mutable std::mutex nameMutex_;
  std::string name_;
  const int port_;
  const int protocol_;
  int freeSeats_;  // under Avahi's lock
  AvahiEntryGroup* group_ = nullptr;
  std::atomic<bool> announced_{false};
};

class AvahiBrowser final : public LanBrowser, AvahiSession {
 public:
  ~AvahiBrowser() override { Close(); }

  bool Start(std::string& notice) {
    if (!Open(&AvahiBrowser::OnClient, this, notice)) return false;
    const Lock lock(poll_);
    browser_ =
        avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType.c_str(), nullptr,
                                  static_cast<AvahiLookupFlags>(0), &AvahiBrowser::OnBrowse, this);
    if (browser_ == nullptr) {
      notice = Printf(_("cannot browse: %s"), avahi_strerror(avahi_client_errno(client_)));
      return false;
    }
    return true;
  }

  std::vector<LanTable> Tables() const override {
    const std::lock_guard lock(mutex_);
    // One entry per service name: the first IPv4 sighting if there is one, since an IPv4 address is the
    // one a player can read and type.
    std::map<std::string, std::pair<const Key*, const LanTable*>> chosen;
    for (const auto& [key, table] : found_) {
      auto& slot = chosen[table.ServiceName];
      if (slot.second == nullptr ||
          (slot.first->Protocol != AVAHI_PROTO_INET && key.Protocol == AVAHI_PROTO_INET)) {
        slot = {&key, &table};
      }
    }
    std::vector<LanTable> tables;
    for (const auto& [name, slot] : chosen) tables.push_back(*slot.second);
    return tables;
  }

  std::uint64_t Changes() const override { return changes_; }

 private:
  // A service as Avahi reports it: the same table appears once per interface and per IP protocol.
  struct Key {
    AvahiIfIndex Interface;
    AvahiProtocol Protocol;
    std::string Name;
    std::string Domain;
    auto operator<=>(const Key&) const = default;
  };

  static void OnClient(AvahiClient*, AvahiClientState state, void* self) {
    auto* browser = static_cast<AvahiBrowser*>(self);
    if (state != AVAHI_CLIENT_FAILURE) return;
    // The daemon went away: nothing found so far can be trusted.
    const std::lock_guard lock(browser->mutex_);
    browser->found_.clear();
    ++browser->changes_;
  }

  static void OnBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                       AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                       AvahiLookupResultFlags, void* self) {
    auto* browser = static_cast<AvahiBrowser*>(self);
    switch (event) {
      case AVAHI_BROWSER_NEW: {
        const Key key{interface, protocol, name, domain};
        if (browser->resolvers_.count(key) != 0) break;
        // The resolver stays while the service does: it reports the TXT record again when the host
        // changes its free seats. It asks for an address of the protocol the service was seen over, so
        // that a table seen over IPv4 is listed with its IPv4 address.
        AvahiServiceResolver* resolver =
            avahi_service_resolver_new(browser->client_, interface, protocol, name, type, domain, protocol,
                                       static_cast<AvahiLookupFlags>(0), &AvahiBrowser::OnResolve, self);
        if (resolver != nullptr) browser->resolvers_[key] = resolver;
        break;
      }
      case AVAHI_BROWSER_REMOVE: {
        const Key key{interface, protocol, name, domain};
        const auto resolver = browser->resolvers_.find(key);
        if (resolver != browser->resolvers_.end()) {
          avahi_service_resolver_free(resolver->second);
          browser->resolvers_.erase(resolver);
        }
        const std::lock_guard lock(browser->mutex_);
        if (browser->found_.erase(key) != 0) ++browser->changes_;
        break;
      }
      case AVAHI_BROWSER_FAILURE: {
        const std::lock_guard lock(browser->mutex_);
        browser->found_.clear();
        ++browser->changes_;
        break;
      }
      case AVAHI_BROWSER_ALL_FOR_NOW:
      case AVAHI_BROWSER_CACHE_EXHAUSTED:
        break;
    }
  }

  static void OnResolve(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiResolverEvent event, const char* name, const char*, const char* domain,
                        const char* hostName, const AvahiAddress* address, std::uint16_t port,
                        AvahiStringList* txt, AvahiLookupResultFlags, void* self) {
    auto* browser = static_cast<AvahiBrowser*>(self);
    if (event != AVAHI_RESOLVER_FOUND) return;  // a failed lookup leaves the table out until it answers
    LanTable table;
    table.ServiceName = name;
    table.Host = hostName == nullptr ? "" : hostName;
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, address);
    table.Address = text;
    // A link-local IPv6 address is only usable with its interface named.
    if (address->proto == AVAHI_PROTO_INET6 && table.Address.rfind("fe80:", 0) == 0) {
      char interfaceName[IF_NAMESIZE] = {};
      if (if_indextoname(static_cast<unsigned>(interface), interfaceName) != nullptr) {
        table.Address += std::string("%") + interfaceName;
      }
    }
    table.Port = port;
    for (AvahiStringList* item = txt; item != nullptr; item = avahi_string_list_get_next(item)) {
      char* key = nullptr;
      char* value = nullptr;
      std::size_t size = 0;
      if (avahi_string_list_get_pair(item, &key, &value, &size) != 0) continue;
      table.Txt[key] = value == nullptr ? "" : std::string(value, size);
      avahi_free(key);
      avahi_free(value);
    }
    const std::lock_guard lock(browser->mutex_);
    LanTable& slot = browser->found_[Key{interface, protocol, name, domain}];
    if (slot == table) return;
    slot = std::move(table);
    ++browser->changes_;
  }

  AvahiServiceBrowser* browser_ = nullptr;
  std::map<Key, AvahiServiceResolver*> resolvers_;  // on Avahi's thread only
  mutable std::mutex mutex_;
  std::map<Key, LanTable> found_;  // under mutex_
  std::atomic<std::uint64_t> changes_{0};
};

}  // namespace
}  // namespace quindora

extern "C" __attribute__((visibility("default"))) quindora::LanAnnouncer* QuindoraLanAnnounce(
    const quindora::LanAnnouncement& announcement, std::string& notice) {
  using quindora::_;
  auto announcer = std::make_unique<quindora::AvahiAnnouncer>(announcement);
  if (!announcer->Start(notice)) {
    notice = quindora::Printf(_("the table is not announced on the local network: %s"), notice.c_str());
    return nullptr;
  }
  return announcer.release();
}

extern "C" __attribute__((visibility("default"))) quindora::LanBrowser* QuindoraLanBrowse(
    std::string& notice) {
  using quindora::_;
  auto browser = std::make_unique<quindora::AvahiBrowser>();
  if (!browser->Start(notice)) {
    notice = quindora::Printf(_("no tables on the local network: %s"), notice.c_str());
    return nullptr;
  }
  return browser.release();
}
