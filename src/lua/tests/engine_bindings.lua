-- The engine types scripts handle: values, objects, transforms, components and services.
local E = Engine
local V2, V3, Q = E.Vector2, E.Vector3, E.Quaternion

local checks = require "checks"
local eq = checks.eq
local near = checks.within(1e-4)

-- Values: owned by Lua, copied in and out, with arithmetic.
local v = V3(1, 2, 3)
eq(v + V3.one, V3(2, 3, 4), "Vector3 +")
eq(v - V3(1, 1, 1), V3(0, 1, 2), "Vector3 -")
eq(2 * v, V3(2, 4, 6), "number * Vector3")
eq(v * 2, V3(2, 4, 6), "Vector3 * number")
eq(-v, V3(-1, -2, -3), "unary -")
eq(V3(3, 4).magnitude, 5, "magnitude")
eq(tostring(V3(1, 0, 0)), "(1.00, 0.00, 0.00)", "tostring")
eq(V3.Dot(V3.right, V3.up), 0, "Dot")
eq(V3.Cross(V3.right, V3.up), V3.forward, "Cross")
eq(V2(1, 2) + V2(3, 4), V2(4, 6), "Vector2 +")
local turned = Q.Euler(0, 90, 0) * V3.forward
near(turned.x, 1, "rotated x") near(turned.z, 0, "rotated z")
local q = Q.AngleAxis(90, V3.up) * Q.AngleAxis(-90, V3.up)
near(Q.Angle(q, Q.identity), 0, "q * q")
eq(E.Color.TryParseHtml("#FF0000"), E.Color.red, "TryParseHtml")
eq(E.Color.TryParseHtml("not a colour"), nil, "TryParseHtml of junk")
eq(E.Rect(0, 0, 10, 5):Contains(V2(3, 3)), true, "Rect:Contains")
eq(E.Rect(0, 0, 10, 5).center, V2(5, 2.5), "Rect.center")
eq(V3(1, 2, 3) == V2(1, 2), false, "values of different types")
local copy = v
copy.x = 10
eq(v.x, 10, "a value is one userdata until copied by native code")

-- Objects: weak handles, found by name, the same Lua value every time.
local root = E.GameObject.New("Root")
local child = E.GameObject.New("Child", root.transform)
eq(E.GameObject.Find("Root"), root, "Find")
eq(E.GameObject.Find("Root/Child"), child, "Find by path")
eq(child.transform.parent, root.transform, "parent")
eq(root.transform.childCount, 1, "childCount")
eq(root.transform:GetChild(0), child.transform, "GetChild(0)")
eq(root.transform.children[1], child.transform, "children")
eq(root.transform:Find("Child"), child.transform, "Transform:Find")
child.name = "Renamed"
eq(E.GameObject.Find("Root/Renamed"), child, "renamed")
child.tag = "Player"
eq(E.GameObject.FindWithTag("Player"), child, "FindWithTag")
child:SetActive(false)
eq(child.activeSelf, false, "activeSelf")
eq(E.GameObject.Find("Root/Renamed"), nil, "inactive objects are not found")
eq(E.GameObject.FindIncludingInactive("Root/Renamed"), child, "FindIncludingInactive")
child:SetActive(true)

-- Placement.
root.transform.position = V3(10, 0, 0)
child.transform.localPosition = V3(1, 0, 0)
eq(child.transform.position, V3(11, 0, 0), "world position follows the parent")
root.transform.localScale = V3(2, 2, 2)
eq(child.transform.position, V3(12, 0, 0), "scaled parent")
root.transform.rotation = Q.Euler(0, 90, 0)
near(child.transform.position.z, -2, "rotated parent")
local world = child.transform.position
child.transform:SetParent(nil)
eq(child.transform.parent, nil, "detached")
eq(child.transform.position, world, "detaching keeps the world position")
child.transform:SetParent(root.transform, false)
eq(child.transform.localPosition, world, "SetParent keeps the local values when asked")

-- Rect transforms.
local panel = E.GameObject.New("Panel", nil, true)
local rt = panel.transform
eq(rt.typeName, "RectTransform", "a rect object's transform")
rt.sizeDelta = V2(200, 100)
eq(rt.rect.width, 200, "rect width")
eq(#rt:GetWorldCorners(), 4, "corners")

-- Components by name; the most derived class shows.
local holder = E.GameObject.Find("UGlobalGameObject")
eq(holder:GetComponent("LuaManager"), LuaManager.Instance, "GetComponent by name")
eq(LuaManager.Instance.gameObject, holder, "Component.gameObject")
eq(LuaManager.Instance.enabled, true, "Behaviour.enabled")
eq(root:GetComponent("NoSuchType"), nil, "unknown component type")
eq(#root:GetComponents(), 1, "only the transform")
eq(root:GetComponentInChildren("Transform"), root.transform, "GetComponentInChildren")

-- Copies and destruction.
local clone = E.Object.Instantiate(root)
eq(clone.name, "Root(Clone)", "Instantiate")
eq(clone.transform.childCount, 1, "Instantiate copies children")
E.GameObject.Destroy(clone)
E.Object.Destroy(nil)  -- nothing happens
Storey.Step()
eq(Framework.Lua.LuaBridge.IsNull(clone), true, "destroyed at the end of the frame")
local ok, err = pcall(function() return clone.name end)
eq(ok, false, "reading a destroyed object")
eq(err:find("destroyed Engine.GameObject") ~= nil, true, "the error names the class: " .. tostring(err))
E.Object.Destroy(clone)  -- already gone: ignored
E.Object.DontDestroyOnLoad(root)

-- Services.
local frame = E.Time.frameCount
Storey.Step(2)
eq(E.Time.frameCount, frame + 2, "frameCount")
near(E.Time.deltaTime, 1 / 60, "deltaTime")
eq(E.Screen.width > 0 and E.Screen.height > 0, true, "screen size")
eq(type(E.Application.persistentDataPath), "string", "persistentDataPath")
eq(E.Application.platform, E.RuntimePlatform.Android, "platform")
eq(E.Application.systemLanguage, E.SystemLanguage.English, "systemLanguage")
eq(E.Input.GetKey(E.KeyCode.A), false, "GetKey")
eq(E.Input.touchCount, 0, "touchCount")
eq(E.Input.mousePosition, V2(0, 0), "mousePosition")
eq(E.Input.GetAxis("Mouse X"), 0, "GetAxis")

E.Prefs.SetString("userid", "abc")
E.Prefs.SetInt("level", 7)
E.Prefs.SetFloat("volume", 0.5)
eq(E.Prefs.GetString("userid"), "abc", "GetString")
eq(E.Prefs.GetInt("level"), 7, "GetInt")
eq(E.Prefs.GetFloat("volume"), 0.5, "GetFloat")
eq(E.Prefs.GetInt("missing", 3), 3, "GetInt fallback")
eq(E.Prefs.HasKey("level"), true, "HasKey")
E.Prefs.DeleteKey("level")
eq(E.Prefs.HasKey("level"), false, "DeleteKey")
eq(E.Prefs.Save(), true, "Save")

eq(E.Resources.Load("Prefabs/DoesNotExist"), nil, "Resources.Load of a missing template")
E.Debug.Log("engine bindings checked")
eq(Storey.LogContains("engine bindings checked"), true, "Debug.Log")

-- The run's report: moment names that could not be a plain file name are refused,
-- and the services' lines read back.
for name, ok in pairs({ lobby = true, ["a-b_1"] = true, ["../x"] = false, ["x.png"] = false, [""] = false }) do
    eq(E.RunReport.Moment(name), ok, "moment '" .. name .. "'")
end
eq(Storey.LogContains("RunReport: refused the moment name '../x'"), true, "a refused name is logged")
local lit = E.GameObject.Create("Lamp"):AddComponent("Light")
local cycle = E.GameObject.Create("Cycle"):AddComponent("LightColorControl")
cycle.mainLight = lit
cycle:setMainLight(0.75)
cycle:setMainLight(0.25)
local report = table.concat(E.RunReport.Lines(), "|")
eq(report:find("lighting 'Cycle' went from 0.75 to 0.25", 1, true) ~= nil, true, "the lighting's line: " .. report)
return true
