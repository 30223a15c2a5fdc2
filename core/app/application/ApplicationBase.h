#pragma once

class AssetKindQuery;
class RenderManager;
class RendererService;
class Ticker;

/// Owns the framework services: creates them at start-up in their fixed order and destroys them
/// in the reverse order. What a frame does is the derived application's.
class ApplicationBase
{
public:
    /// Objects of the file devices reserved in object pool 0.
    static constexpr int kFileDeviceCount = 35;

    /// Creates the AssetKindService (service 15).
    ApplicationBase();
    /// Destroys every framework service, the last-created first.
    virtual ~ApplicationBase();
    ApplicationBase(const ApplicationBase&) = delete;
    ApplicationBase& operator=(const ApplicationBase&) = delete;

    /// Creates the framework services (CreateServices); true when a renderer was made.
    virtual bool StartUp();
    /// One pass of the message pump and the foreground test.
    virtual void Frame(bool& quit, bool& inBackground) = 0;

    /// The main Ticker; null before start-up.
    Ticker* GetTicker() const { return m_ticker; }
    /// Whether a frame in which the window is behind others neither advances time nor draws.
    bool IsPauseInBackground() const { return m_pauseInBackground; }
    /// Set when the host reported a low battery; the game flow shows its notice and clears it.
    bool IsBatteryLow() const { return m_batteryLow; }
    void SetBatteryLow(bool low) { m_batteryLow = low; }

protected:
    /// The framework services in their fixed order, each stored in the ServiceTable; the steps
    /// after a failed one still run. True when the renderer exists.
    [[nodiscard]] bool CreateServices();

    bool m_pauseInBackground = false;
    AssetKindQuery* m_assetKindService = nullptr;
    Ticker* m_ticker = nullptr;
    RendererService* m_renderer = nullptr;   ///< null: no renderer could be made
    RenderManager* m_renderManager = nullptr;
    bool m_batteryLow = false;
};
