#pragma once

class RenderView;

/// The owner's side of a render view: the view calls Draw once per frame, and the owner draws
/// into the view there.
class ViewDrawHook
{
public:
    virtual ~ViewDrawHook() = default;

    virtual void Draw(RenderView* view) = 0;
};

/// The renderer's screen views as the framework makes and places them. The renderer (service 4)
/// implements this beside its RendererService interface; a view's placement is a fraction of
/// the screen, (0, 0) at the top left.
class ScreenViewRenderer
{
public:
    virtual ~ScreenViewRenderer() = default;

    /// A new view drawing into the back buffer at the renderer's viewport size, drawn through
    /// the hook; null when none can be made.
    virtual RenderView* CreateScreenView(ViewDrawHook* hook) = 0;
    /// Releases the view the variable holds and clears the variable; a null variable or view
    /// does nothing.
    virtual void DestroyView(RenderView** view) = 0;
    virtual void SetViewportOrigin(RenderView* view, float x, float y) = 0;
    virtual void SetViewportSize(RenderView* view, float width, float height) = 0;

    /// The renderer in the service table as this interface; null when there is none or it does
    /// not make screen views.
    static ScreenViewRenderer* Get();
};
