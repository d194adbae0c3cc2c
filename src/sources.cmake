# The sources of each layer of src/, from the bottom up; the targets are made in the
# top-level CMakeLists.txt and in web/web.cmake. A layer's files include only its own layer
# and those below it (scripts/check_layers.py).

# The virtual PC and what the hosts share; PNG screenshots are added per build (libpng on
# the desktop, none in the browser).
set(ZEV_PLATFORM_SOURCES
  src/platform/clock.cpp src/platform/console.cpp src/platform/console_input.cpp
  src/platform/cp866.cpp src/platform/display_watch.cpp src/platform/files.cpp
  src/platform/final_screenshot.cpp src/platform/host_screen.cpp src/platform/host_view.cpp
  src/platform/idle_end.cpp src/platform/keyboard.cpp src/platform/machine.cpp
  src/platform/memory.cpp src/platform/mouse.cpp src/platform/pc_keys.cpp
  src/platform/renderer.cpp src/platform/replay.cpp src/platform/speaker.cpp
  src/platform/square_wave.cpp src/platform/text_font.cpp src/platform/vga.cpp
  src/platform/video.cpp src/platform/wav_recorder.cpp src/platform/zero_pages.cpp)

# The container's formats, shared by the player and the authoring library.
set(ZEV_FORMAT_SOURCES src/format/chunk.cpp src/format/score_header.cpp)

# The player, from the container up to the task loop: one library, as the fatal exit and
# the tracked allocator that every layer calls are made at its top.
set(ZEV_PLAYER_SOURCES
  src/container/container.cpp src/container/side_file_search.cpp
  src/input/keyboard.cpp
  src/graphics/blink.cpp src/graphics/colours.cpp src/graphics/fonts.cpp src/graphics/maps.cpp
  src/graphics/pictures.cpp src/graphics/pointer.cpp src/graphics/screen.cpp
  src/graphics/stars.cpp src/graphics/video_modes.cpp
  src/script/functions.cpp src/script/script_place.cpp src/script/tokenizer.cpp
  src/values/builtins.cpp src/values/expression.cpp src/values/value_steps.cpp
  src/values/values.cpp src/values/whole_math.cpp
  src/interaction/answer_field.cpp src/interaction/answer_keys.cpp
  src/interaction/answer_test.cpp src/interaction/ask.cpp src/interaction/results.cpp
  src/interaction/text_layout.cpp
  src/statements/answers.cpp src/statements/data.cpp src/statements/display.cpp
  src/statements/print_input_delay.cpp src/statements/run.cpp
  src/statements/statement_replay.cpp
  src/core/command_line.cpp src/core/fatal.cpp src/core/play_bytes.cpp src/core/session.cpp
  src/core/task_loop.cpp src/core/tracked_memory.cpp)

set(ZEV_HEADLESS_SOURCES src/hosts/headless/headless_host.cpp)
# The SDL window, its keys, audio and the chooser: the library the tests use and the module
# the program loads.
set(ZEV_WINDOW_SOURCES
  src/hosts/window/audio_out.cpp src/hosts/window/window_blit.cpp
  src/hosts/window/window_chooser.cpp src/hosts/window/window_host.cpp
  src/hosts/window/window_keys.cpp src/hosts/window/window_module.cpp)
# The page's host and its key names (the desktop tests check the key names too).
set(ZEV_WEB_KEYS_SOURCES src/hosts/web/web_keys.cpp)
set(ZEV_WEB_SOURCES src/hosts/web/web_host.cpp src/hosts/web/png_web.cpp src/core/web_main.cpp
  ${ZEV_WEB_KEYS_SOURCES})

set(ZEV_AUTHORING_SOURCES
  src/authoring/chunk_encoder.cpp src/authoring/container_writer.cpp
  src/authoring/expression_nesting.cpp src/authoring/flow_checks.cpp src/authoring/manifest.cpp
  src/authoring/map_builder.cpp src/authoring/picture_builder.cpp
  src/authoring/picture_checks.cpp src/authoring/picture_image.cpp src/authoring/png_reader.cpp
  src/authoring/psf.cpp src/authoring/score_check.cpp src/authoring/script_checks.cpp
  src/authoring/script_compiler.cpp src/authoring/side_file_writers.cpp
  src/authoring/statement_checks.cpp src/authoring/synthetic.cpp src/authoring/task_checks.cpp
  src/authoring/taskset_build.cpp src/authoring/taskset_unpack.cpp)
