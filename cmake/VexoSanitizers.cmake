# Opt-in sanitizer builds: -DVEXO_SANITIZE=address (ASan + UBSan) or -DVEXO_SANITIZE=thread (TSan).
if(VEXO_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VEXO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VEXO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VEXO_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Sanitizer builds are for finding faults, not for speed: -O1, as the sanitizers' authors suggest, compiles in about
# half the time of -O3 (JUCE's recommended release flags, left out of these builds in cmake/VexoJuce.cmake).
if(VEXO_SANITIZE)
    add_compile_options(-O1)
endif()
