# The project's libraries from the bottom up, the one list of its layers. A library links only
# libraries before it here, and its files include only headers of the libraries it links, directly
# or through others; a lower library reaches a higher one through an interface the higher one
# registers. The list is only the order: what each library links is read off the target graph
# (cmake/LayerOrderCheck.cmake checks the order, cmake/IncludeLayersCheck.cmake the includes).
set(TAMSOL_LAYERS
  # the platform layer and its backends
  platform platform_posix platform_null platform_sdl platform_gl platform_png platform_al platform_ffmpeg
  platform_choice
  # the framework, physics and rendering
  core physics render
  # the vehicles (bodies and their dynamics), the sound that plays them, the menus, the input and
  # camera effects
  vehicles vehicle_bodies sound ui control
  # the world: levels, streaming, the static world and the world's state of play
  world
  # what lives in the world, each above what it uses
  ai_common ai_roads ai_navigation vehicle_system vehicle_use_weapons ui_hud character_animation vehicle_use
  control_camera_view control_camera effects control_player characters
  ai_traffic ai_driving ai_manager ai_behaviours ai_onfoot ai_pedestrians ai_radio ai_police
  vehicle_use_weapon_fire
  # the missions
  missions_files missions_graph missions_system missions_entities missions_actors missions_world
  missions_nodes_hud missions_nodes_characters missions_nodes_watch missions_nodes_logic missions_nodes_world
  missions_nodes_presentation missions_nodes_race missions_nodes_vehicles missions_progress
  # the world frame, which makes and steps the services of play, and the game above it
  world_frame game_codec game_garage game app_shell)
