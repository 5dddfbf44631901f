// The dynamic symbol table of each built module: a host process binds every symbol found there, so the modules
// export their format's entry points and nothing of their own code or of the libraries built into them.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
/** The shared object behind a module path: a VST3 bundle keeps it under Contents/<architecture>-linux. */
juce::File sharedObjectOf (const juce::File& module)
{
    if (! module.isDirectory())
        return module;
    const auto found = module.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return found.isEmpty() ? module : found.getFirst();
}

/** Reads a T at offset, when the whole of it lies inside the file. */
template <typename T>
bool readAt (const juce::MemoryBlock& file, juce::uint64 offset, T& value)
{
    if (offset > file.getSize() || file.getSize() - offset < sizeof (T))
        return false;
    std::memcpy (&value, static_cast<const char*> (file.getData()) + offset, sizeof (T));
    return true;
}

/** The names of the symbols that the module defines and that another object can bind: defined in a section,
    global, weak or unique, and of default or protected visibility. Fails the test on a malformed file. */
std::set<std::string> exportedSymbols (const juce::File& sharedObject)
{
    juce::MemoryBlock file;
    if (! sharedObject.loadFileAsData (file))
    {
        ADD_FAILURE() << "cannot read " << sharedObject.getFullPathName();
        return {};
    }

    Elf64_Ehdr header {};
    if (! readAt (file, 0, header) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof (Elf64_Shdr))
    {
        ADD_FAILURE() << sharedObject.getFullPathName() << " is not a 64-bit ELF file";
        return {};
    }

    const auto sectionAt = [&] (juce::uint64 index, Elf64_Shdr& section) {
        return index < header.e_shnum && readAt (file, header.e_shoff + index * sizeof (Elf64_Shdr), section);
    };

    std::set<std::string> names;
    for (juce::uint64 index = 0; index < header.e_shnum; ++index)
    {
        Elf64_Shdr symbols {}, strings {};
        if (! sectionAt (index, symbols) || symbols.sh_type != SHT_DYNSYM)
            continue;
        if (! sectionAt (symbols.sh_link, strings) || symbols.sh_entsize != sizeof (Elf64_Sym)
            || strings.sh_offset > file.getSize() || file.getSize() - strings.sh_offset < strings.sh_size)
        {
            ADD_FAILURE() << "damaged dynamic symbol table";
            return {};
        }

        const auto* stringTable = static_cast<const char*> (file.getData()) + strings.sh_offset;
        // Entry 0 is the undefined symbol every table starts with.
        for (juce::uint64 entry = 1; entry < symbols.sh_size / sizeof (Elf64_Sym); ++entry)
        {
            Elf64_Sym symbol {};
            if (! readAt (file, symbols.sh_offset + entry * sizeof (Elf64_Sym), symbol) || symbol.st_name >= strings.sh_size)
            {
                ADD_FAILURE() << "damaged symbol " << entry;
                return {};
            }
            const auto binding = ELF64_ST_BIND (symbol.st_info);
            const auto visibility = ELF64_ST_VISIBILITY (symbol.st_other);
            const bool bindable = binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE;
            if (symbol.st_shndx != SHN_UNDEF && bindable && (visibility == STV_DEFAULT || visibility == STV_PROTECTED))
                names.insert (std::string (stringTable + symbol.st_name,
                                           ::strnlen (stringTable + symbol.st_name, strings.sh_size - symbol.st_name)));
        }
    }
    return names;
}

struct ModuleExports
{
    const char* format;
    const char* path;
    std::set<std::string> entryPoints;
};

// What a module may export besides its entry points: the markers a linker may define in every shared object
// (init and fini code, the ends of the data and bss segments). They carry none of our code, and the dynamic
// loader finds init and fini through the dynamic section, not by name.
const std::set<std::string> linkerMarkers { "_init", "_fini", "_edata", "_end", "__bss_start" };

TEST (ModuleExports, EachModuleExportsOnlyItsEntryPoints)
{
    const ModuleExports modules[] = {
        // The VST3 SDK's module entry points on Linux.
        { "VST3", VEXO_VST3_MODULE, { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        // JUCE's VST2 entry point, and the same under "main", the name older hosts look up.
        { "VST2", VEXO_VST2_MODULE, { "VSTPluginMain", "main" } },
    };

    for (const auto& module : modules)
    {
        SCOPED_TRACE (module.format);
        const auto exported = exportedSymbols (sharedObjectOf (juce::File (module.path)));

        for (const auto& entryPoint : module.entryPoints)
            EXPECT_EQ (exported.count (entryPoint), 1u) << "entry point " << entryPoint << " is not exported";

        std::string unexpected;
        for (const auto& name : exported)
            if (module.entryPoints.count (name) == 0 && linkerMarkers.count (name) == 0)
                unexpected += "\n  " + name;
        EXPECT_TRUE (unexpected.empty()) << "exported beyond the entry points:" << unexpected;
    }
}
} // namespace
