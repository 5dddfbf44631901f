-- Run by ardour7-lua (see run_ardour_test.sh): inserts Zentil of one format on a stereo, a mono and a six-channel
-- track with Strict I/O and on a stereo track with Flexible I/O, in a new session on the dummy backend, checks what
-- Ardour sees of it, runs audio through it, saves, reopens and checks the values came back. Environment:
-- ZENTIL_FORMAT (VST3 or LXVST), ZENTIL_SESSION_DIR.

local format = os.getenv ("ZENTIL_FORMAT")
local session_dir = os.getenv ("ZENTIL_SESSION_DIR")
local plugin_type = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LXVST
local failures = 0

local function check (condition, message)
	if condition then
		print ("ok   " .. format .. ": " .. message)
	else
		print ("FAIL " .. format .. ": " .. message)
		failures = failures + 1
	end
end

-- Ardour's own parameter numbers, by name.
local function parameter_numbers (insert)
	local plugin = insert:to_insert ():plugin (0)
	local numbers = {}
	for i = 0, plugin:parameter_count () - 1 do
		local ok = false
		local n = plugin:nth_parameter (i, ok)
		if plugin:parameter_is_input (n) then
			numbers[plugin:parameter_label (n)] = i
		end
	end
	return numbers
end

local function channel_peak_db (route, channel)
	return route:peak_meter ():meter_level (channel, ARDOUR.MeterType.MeterPeak)
end

local function peak_db (track)
	return math.max (channel_peak_db (track, 0), channel_peak_db (track, 1))
end

-- A sine 32 dB hotter than the dummy device's -18 dBFS, limited: at the -1 dB ceiling.
local function is_limited (peak)
	return peak > -1.5 and peak <= -0.99
end

-- Polls every 100 ms until holds () has held in polls_in_a_row polls (10, a whole second, unless told), at most
-- limit_seconds; true when it did. A level falling off on a meter passes through any range too fast to hold there
-- for a second.
local function await_steady (holds, limit_seconds, polls_in_a_row)
	local held = 0
	for _ = 1, limit_seconds * 10 do
		held = holds () and held + 1 or 0
		if held >= (polls_in_a_row or 10) then
			return true
		end
		ARDOUR.LuaAPI.usleep (100000)
	end
	return false
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_device_name ("Sine Wave")
local session = create_session (session_dir, "zentil", 48000)
assert (session, "no session")

local function new_track (inputs, name, outputs)
	return session:new_audio_track (inputs, outputs or 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
	                                ARDOUR.TrackMode.Normal, true):front ()
end

local function new_insert ()
	return ARDOUR.LuaAPI.new_plugin (session, "Vexo Digital Zentil", plugin_type, "")
end

-- The dummy device's sine, monitored, pushed far over full scale by the input level.
local function play_hot (track, insert, numbers)
	track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	ARDOUR.LuaAPI.set_processor_param (insert, numbers["Input level"], 1.0) -- +32 dB
end

local track = new_track (2, "Limited")
local insert = new_insert ()
if insert:isnil () then
	for plugin in ARDOUR.LuaAPI.list_plugins ():iter () do
		if plugin.name:find ("Zentil", 1, true) or plugin.path:find ("vst", 1, true) then
			print ("     Ardour knows " .. plugin.name .. " (" .. plugin.path .. ")")
		end
	end
end
check (not insert:isnil (), "Ardour finds the plug-in in its scan cache")
if insert:isnil () then os.exit (1) end
check (track:add_processor_by_index (insert, 0, nil, true) == 0, "inserted on a stereo track")

-- Parameters: every automatable one is there ("Look-ahead time" is not automatable; Ardour may leave it out).
local numbers = parameter_numbers (insert)
for _, name in ipairs ({ "Input level", "Output level", "Attack time", "Release time", "Peak channel linking",
                         "Compressor channel linking", "Oversampling", "Auto-Release" }) do
	check (numbers[name] ~= nil, "parameter \"" .. name .. "\" listed")
end
local ok = false
check (math.abs (ARDOUR.LuaAPI.get_processor_param (insert, numbers["Output level"], ok) - 31 / 32) < 1e-4,
       "Output level at its default, -1 dB")

-- On a mono track with Strict I/O (the default of tracks made in Ardour's window; a script sets it itself) Ardour
-- asks the plug-in for mono but passes both channels of its bus in every process call.
local mono_track = new_track (1, "Mono limited")
check (mono_track:set_strict_io (true) and mono_track:strict_io (), "the mono track has Strict I/O")
local mono_insert = new_insert ()
check (mono_track:add_processor_by_index (mono_insert, 0, nil, true) == 0, "inserted on a mono track")

play_hot (track, insert, numbers)
play_hot (mono_track, mono_insert, parameter_numbers (mono_insert))
await_steady (function () return is_limited (peak_db (track)) and is_limited (peak_db (mono_track)) end, 15)
for _, limited in ipairs ({ { track, "stereo" }, { mono_track, "mono" } }) do
	local peak = peak_db (limited[1])
	check (is_limited (peak),
	       string.format ("on the %s track a sine 32 dB hotter comes out at the -1 dB ceiling (%.2f dB)", limited[2], peak))
end
check (insert:signal_latency () == 542, "Ardour sees a latency of 542 samples (" .. tostring (insert:signal_latency ()) .. ")")

-- Six channels with Strict I/O: Ardour runs as many copies of the plug-in as its announced channels need, and every
-- channel comes out limited, read one by one.
local six_track = new_track (6, "Six channels", 6)
check (six_track:set_strict_io (true) and six_track:strict_io (), "the six-channel track has Strict I/O")
local six_insert = new_insert ()
check (six_track:add_processor_by_index (six_insert, 0, nil, true) == 0, "inserted on a six-channel track")
local six_plugin = six_insert:to_insert ()
print (string.format ("     Ardour runs %d copies of %d in, %d out on the six-channel track", six_plugin:get_count (),
                      six_plugin:natural_input_streams ():n_audio (), six_plugin:natural_output_streams ():n_audio ()))
play_hot (six_track, six_insert, parameter_numbers (six_insert))
await_steady (function ()
	for channel = 0, 5 do
		if not is_limited (channel_peak_db (six_track, channel)) then return false end
	end
	return true
end, 15)
for channel = 0, 5 do
	local peak = channel_peak_db (six_track, channel)
	check (is_limited (peak), string.format ("channel %d of the six-channel track comes out at the ceiling (%.2f dB)",
	                                         channel + 1, peak))
end

-- A stereo track with Flexible I/O, alone on the master bus: the track keeps two outputs, and both sides reach the
-- master limited. The others are muted first, and their level on the master's meter falls off meanwhile (at about
-- 13 dB a second).
for route in session:get_routes ():iter () do
	if not route:is_master () and not route:is_monitor () then
		route:mute_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	end
end
local flexible_track = new_track (2, "Flexible")
check (flexible_track:set_strict_io (false) and not flexible_track:strict_io (), "the stereo track has Flexible I/O")
local flexible_insert = new_insert ()
check (flexible_track:add_processor_by_index (flexible_insert, 0, nil, true) == 0, "inserted on a Flexible I/O track")
play_hot (flexible_track, flexible_insert, parameter_numbers (flexible_insert))
await_steady (function ()
	return is_limited (channel_peak_db (session:master_out (), 0)) and is_limited (channel_peak_db (session:master_out (), 1))
end, 15)
check (flexible_track:n_outputs ():n_audio () == 2,
       "the Flexible I/O track keeps 2 outputs (" .. flexible_track:n_outputs ():n_audio () .. ")")
for channel, side in ipairs ({ "left", "right" }) do
	local peak = channel_peak_db (session:master_out (), channel - 1)
	check (is_limited (peak), string.format ("the Flexible I/O track's %s side reaches the master at the ceiling (%.2f dB)",
	                                         side, peak))
end

-- State: change values, save, close, reopen.
local stored = { ["Input level"] = 0.25, ["Release time"] = 0.3, ["Auto-Release"] = 0.0, ["Oversampling"] = 0.0 }
for name, value in pairs (stored) do
	ARDOUR.LuaAPI.set_processor_param (insert, numbers[name], value)
end
ARDOUR.LuaAPI.usleep (200000)
check (session:save_state ("", false, false, false, false, false) == 0, "session saved")
close_session ()

session = load_session (session_dir, "zentil")
check (session ~= nil, "session reopened")
if session == nil then os.exit (1) end
local reopened = session:route_by_name ("Limited"):nth_plugin (0)
check (not reopened:isnil () and reopened:name () == "Vexo Digital Zentil", "plug-in back on the track")
numbers = parameter_numbers (reopened)
for name, value in pairs (stored) do
	local restored = ARDOUR.LuaAPI.get_processor_param (reopened, numbers[name], ok)
	check (math.abs (restored - value) < 1e-3, string.format ("\"%s\" restored (%.4f)", name, restored))
end
await_steady (function () return reopened:signal_latency () == 360 end, 10, 1)
-- Oversampling off: the resampling filters' 182 samples are gone, the 360 of look-ahead stay.
check (reopened:signal_latency () == 360, "latency follows the restored oversampling (" .. tostring (reopened:signal_latency ()) .. ")")
close_session ()

print (failures == 0 and "PASSED" or (failures .. " FAILED"))
os.exit (failures == 0 and 0 or 1)
