-- Plant objects that only PostgreSQL needs written out: session routines,
-- the per-session staging table and the permitted companies. Run once per
-- plant by createPlantSchema (statements separated by lines holding "--;").

-- The national language settings the module relies on: texts such as
-- '15/12/2026' are read as dates (day first).
CREATE FUNCTION valto.set_nls_parameters() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_catalog.set_config('datestyle', 'ISO, DMY', false);
END
$$
--;
-- The current company lives in a custom setting of the session; it is
-- rolled back with the transaction that set it, like any setting.
CREATE FUNCTION valto.pkg_valto_set_empresa(p_empresa numeric) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_catalog.set_config('valto.empresa', coalesce(p_empresa::text, ''), false);
END
$$
--;
-- NULL until a company has been set in this session.
CREATE FUNCTION valto.pkg_valto_get_empresa() RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT nullif(pg_catalog.current_setting('valto.empresa', true), '')::numeric
$$
--;
-- Traceability code '<sif>.<yymmdd>.<company, two digits at least>'.
-- STABLE, as to_char is: PostgreSQL then writes the body into the calling
-- statement. Declared IMMUTABLE it is refused that (its body is not), and
-- each of the report's thousands of rows ran it as a function call of its
-- own: a fifth of the report statements' time.
CREATE FUNCTION valto_pcp.pkg_parametros_formata_cod_rastreabilidade(p_empresa numeric, p_sif text, p_data timestamp)
RETURNS text LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN p_empresa IS NULL OR p_data IS NULL OR nullif(btrim(p_sif), '') IS NULL THEN NULL
    ELSE btrim(p_sif) || '.' || to_char(p_data, 'YYMMDD') || '.'
         || lpad(trunc(p_empresa)::bigint::text, greatest(2, length(trunc(p_empresa)::bigint::text)), '0')
  END
$$
--;
-- Item label text '<sif>;<dd/mm/yyyy>' -> the code above; any other text
-- (the canonical form included) comes back trimmed; blank gives NULL.
CREATE FUNCTION valto_pcp.pkg_parametros_reformata_cod_rastreabilidade(p_empresa numeric, p_texto text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v text := btrim(p_texto);
  m text[];
  y int; mo int; d int;
BEGIN
  IF v IS NULL OR v = '' THEN
    RETURN NULL;
  END IF;
  m := regexp_match(v, '^(.*?)\s*;\s*(\d{1,2})/(\d{1,2})/(\d{4})$');
  IF m IS NULL OR btrim(m[1]) = '' THEN
    RETURN v;
  END IF;
  d := m[2]::int; mo := m[3]::int; y := m[4]::int;
  -- Checked by hand so that a bad label costs no exception block per row.
  IF y < 1 OR mo < 1 OR mo > 12 OR d < 1
     OR d > extract(day FROM (make_date(y, mo, 1) + interval '1 month - 1 day')) THEN
    RETURN v;
  END IF;
  RETURN valto_pcp.pkg_parametros_formata_cod_rastreabilidade(p_empresa, m[1], make_date(y, mo, d)::timestamp);
END
$$
--;
-- Start time of this backend: with the pid it names one database session,
-- so a pid reused by a later backend does not inherit staged rows.
-- SECURITY DEFINER: after SET ROLE the statistics hide the start time of
-- the login user's own backend from the role.
CREATE FUNCTION valto.inicio_sessao() RETURNS timestamptz LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog AS $$
  SELECT backend_start FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid())
$$
--;
CREATE TABLE valto.clausula_in_sessao (
  pid integer NOT NULL DEFAULT pg_backend_pid(),
  inicio timestamptz NOT NULL DEFAULT valto.inicio_sessao(),
  chave integer,
  numero numeric,
  caracter varchar(4000),
  data timestamp(0)
)
--;
-- The report statements read the staged rows by key and number (orders,
-- piece types: joins and EXISTS per order) and by key and text
-- (destinations). The number index also serves reads by key alone. The
-- text is not indexed here: a btree refuses entries past about 2.7 kB and
-- the column takes 4000 characters; the text lists are a handful of rows
-- found through the key.
CREATE INDEX ix_clausula_in_sessao ON valto.clausula_in_sessao (pid, inicio, chave, numero)
--;
-- Each session sees, inserts and deletes only its own rows. A view rather
-- than row-level security, which owners and superusers bypass.
CREATE VIEW valto.clausula_in AS
  SELECT chave, numero, caracter, data
    FROM valto.clausula_in_sessao
   WHERE pid = pg_backend_pid() AND inicio = valto.inicio_sessao()
  WITH CHECK OPTION
--;
-- Inserts name the session once per statement (the subquery runs once)
-- rather than once per row: the column default and the view's check each
-- asked the activity statistics for every row, most of the time taken to
-- stage a month's thousands of orders. The rule writes the same pid and
-- start time the default and the check gave; updates and deletes still go
-- through the view and its check.
CREATE RULE clausula_in_insere AS ON INSERT TO valto.clausula_in DO INSTEAD
  INSERT INTO valto.clausula_in_sessao (pid, inicio, chave, numero, caracter, data)
  VALUES (pg_catalog.pg_backend_pid(), (SELECT valto.inicio_sessao()),
          NEW.chave, NEW.numero, NEW.caracter, NEW.data)
--;
-- Removes rows of this pid left by an earlier backend and rows of
-- backends that no longer exist. Rows of live backends are never touched.
-- The live backends are listed once for the statement, not asked row by row.
CREATE FUNCTION valto.limpa_clausula_in_orfas() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog AS $$
DECLARE
  n integer;
BEGIN
  DELETE FROM valto.clausula_in_sessao s
   WHERE (s.pid = pg_backend_pid() AND s.inicio <> valto.inicio_sessao())
      OR s.pid NOT IN (SELECT a.pid FROM pg_catalog.pg_stat_get_activity(NULL) a
                        WHERE a.pid IS NOT NULL);
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END
$$
--;
-- A login user listed in empresa_usuario may use the companies listed for
-- them; a user not listed may use every company.
CREATE VIEW valto.empresas_permitidas AS
  SELECT e.codigo_empresa
    FROM valto_fis.empresa e
   WHERE NOT EXISTS (SELECT 1 FROM valto_fis.empresa_usuario u
                      WHERE lower(u.usuario) = lower(session_user::text))
      OR EXISTS (SELECT 1 FROM valto_fis.empresa_usuario u
                  WHERE lower(u.usuario) = lower(session_user::text)
                    AND u.codigo_empresa = e.codigo_empresa)
--;
-- TRUNC(date) as the statements write it: midnight of the day, so the same
-- text runs on both backends.
-- An overload beside the numeric trunc of pg_catalog, chosen for timestamps.
CREATE FUNCTION public.trunc(p_data timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT date_trunc('day', p_data)::timestamp(0)
$$
--;
CREATE TABLE public.dual (dummy varchar(1))
--;
INSERT INTO public.dual VALUES ('X')
--;
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'valto_user') THEN
    CREATE ROLE valto_user NOLOGIN;
  END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
  NULL; -- created at the same moment by another plant of this cluster
END
$$
--;
GRANT USAGE ON SCHEMA valto, valto_pcp, valto_pec, valto_ven, valto_mat, valto_fis TO valto_user
--;
GRANT SELECT ON ALL TABLES IN SCHEMA valto_pcp, valto_pec, valto_ven, valto_mat, valto_fis TO valto_user
--;
GRANT SELECT ON valto.empresas_permitidas TO valto_user
--;
GRANT SELECT, INSERT, UPDATE, DELETE ON valto.clausula_in TO valto_user
--;
GRANT SELECT ON public.dual TO PUBLIC
--;
-- Session preparation runs before SET ROLE: the login user needs to reach
-- the clean-up routine (which only removes rows of dead sessions).
GRANT USAGE ON SCHEMA valto TO PUBLIC
